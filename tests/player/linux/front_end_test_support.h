#pragma once
// Test support for the front end: projects made of full-screen colour blocks written with the
// project writer, archives packed with kyar-pack, and shell commands.

#include "base/direct_file_system.h"
#include "effect/core/graph/node.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "player/audio/output/audio_output.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "tests/support/build_paths.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace FrontEndTest {

inline std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

// Packs the named files of directory root into archive (entries named as given).
inline void pack(const std::string& archive, const std::string& root,
                 const std::vector<std::string>& names) {
    std::string command =
        quoted(KyBuildPaths::kyarPack) + " -o " + quoted(archive) + " --root " + quoted(root);
    for (const std::string& name : names)
        command += " " + quoted(root + "/" + name);
    run(command);
}

inline Kyed::Effect::NodeRegistry& nodeRegistry() {
    if (Kyed::Effect::NodeRegistry::registerAllHook() == nullptr)
        Kyed::Effect::installAllNodes();
    return Kyed::Effect::NodeRegistry::instance();
}

// The effect "name" showing one colour over the whole frame: an "rgb" node as its output.
inline Kyed::EffectGroup* addColourEffect(Kyed::Project& project, const std::string& name,
                                          float red, float green, float blue) {
    std::unique_ptr<Kyed::Effect::Node> node = nodeRegistry().create("rgb");
    const float values[3] = {red, green, blue};
    for (std::uint32_t i = 0; i < 3; ++i)
        dynamic_cast<Kyed::Effect::BoundedFloatPropBase&>(*node->dynamicProp(i))
            .setValue(values[i]);
    auto* effect = new Kyed::EffectGroup(&project, name);
    effect->setOutput(node.get());
    effect->addRoot(std::make_unique<Kyed::EffectGroup::NodeRef>(node.release(), 0, 0));
    project.addEffect(effect);
    return effect;
}

struct ColourBlock {
    std::uint64_t start;
    std::uint64_t length;
    float red, green, blue;
};

// Writes a text-encoded project of the given length whose one channel shows the blocks; the
// music file (a path, or empty for none) is stored relative to the project.
inline void writeColourProject(const std::string& path, std::uint64_t lengthMs,
                               const std::vector<ColourBlock>& blocks,
                               const std::string& music = "") {
    Kyed::Project project(AudioOutput::openProjectMusic);
    project.setLength(lengthMs);
    Kyen::DirectFileSystem fileSystem;
    if (!music.empty()) {
        project.setMusic(music, fileSystem);
        if (project.musicOutput() == nullptr)
            throw std::runtime_error("music did not open: " + music);
    }
    auto channel = std::make_unique<Kyed::MainChannel>();
    int index = 0;
    for (const ColourBlock& block : blocks) {
        Kyed::EffectGroup* effect = addColourEffect(project, "colour " + std::to_string(index++),
                                                    block.red, block.green, block.blue);
        std::unique_ptr<Kyed::Effect::TimeBlock> placed =
            std::make_unique<Kyed::MainTimeBlock>(block.start, block.length, effect);
        channel->blocks().insert(placed);
    }
    project.channels().push_back(std::move(channel));
    Kyed::Project::save(project, path, 1, "", fileSystem);
}

// An empty project of the given length: the length tells the projects of a test apart.
inline void writeEmptyProject(const std::string& path, std::uint64_t lengthMs) {
    Kyed::Project project;
    project.setLength(lengthMs);
    Kyen::DirectFileSystem fileSystem;
    Kyed::Project::save(project, path, 1, "", fileSystem);
}

} // namespace FrontEndTest
