#include "player/frame_preparation.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"

#include <algorithm>

std::vector<std::uint64_t> preparationTimes(const Kyed::Project& project) {
    std::vector<std::uint64_t> times;
    if (project.lengthMs() < 2)
        return times;
    const std::uint64_t last = project.lengthMs() - 2;
    for (const auto& channel : project.channels()) {
        for (const auto& block : channel->blocks()) {
            const std::uint64_t start = block->start();
            if (block->length() == 0 || start > last)
                continue;
            const std::uint64_t span = std::min(block->length() - 1, last - start);
            const std::uint64_t steps = (span + prepareStepMs - 1) / prepareStepMs;
            times.push_back(start);
            for (std::uint64_t i = 1; i <= steps; ++i)
                times.push_back(start + span * i / steps);
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

namespace {

void clearToBlack() {
    const bool scissor = glStateCache.isScissorTestEnabled();
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.setScissorTestEnabled(scissor);
}

} // namespace

bool prepareFrames(Player& player, const PreparationProgress& progress) {
    player.keepResources();
    Kyed::Project& project = player.project();
    const std::uint64_t before = project.currentTimeMs();
    const std::vector<std::uint64_t> times = preparationTimes(project);
    bool finished = true;
    for (std::size_t i = 0; i < times.size() && finished; ++i) {
        player.seek(times[i]);
        player.render();
        clearToBlack();
        if (progress)
            finished = progress(static_cast<float>(i + 1) / static_cast<float>(times.size()));
    }
    glFinish();
    player.seek(before);
    return finished;
}
