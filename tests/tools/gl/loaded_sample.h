#pragma once
// The sample production loaded afresh from the built archive, for the tests that play it.

#include "base/archive.h"
#include "base/global_file_system.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KyTest {

// The sample production loaded afresh from the built archive, which serves as the process-wide
// file system while the object lives (the one before it comes back after).
class LoadedSample {
public:
    LoadedSample()
        : data_(std::make_shared<Kyar::Archive>(KyBuildPaths::dataArchive)),
          previous_(Kyen::globalFileSystem()) {
        Kyed::Effect::installAllNodes();
        Kyen::setGlobalFileSystem(data_);
        Kyed::Project::load(project_, "demo.demo", false, *data_, {});
    }
    ~LoadedSample() { Kyen::setGlobalFileSystem(previous_); }
    LoadedSample(const LoadedSample&) = delete;
    LoadedSample& operator=(const LoadedSample&) = delete;

    Kyed::Project& project() { return project_; }

private:
    std::shared_ptr<Kyar::Archive> data_;
    std::shared_ptr<Kyen::FileSystem> previous_;
    Kyed::Project project_;
};

// The names of the effects placed at time t, channel by channel ("scenes: dawn, overlay: ...").
inline std::string effectsAt(const Kyed::Project& project, std::uint64_t t) {
    std::string names;
    for (const auto& channel : project.channels()) {
        const Kyed::MainTimeBlock* placed = channel->blockCovering(t);
        if (placed == nullptr || placed->effect() == nullptr)
            continue;
        names += (names.empty() ? "" : ", ") + std::string(channel->name()) + ": " +
                 placed->effect()->name();
    }
    return names;
}

} // namespace KyTest
