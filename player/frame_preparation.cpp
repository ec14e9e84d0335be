#include "player/frame_preparation.h"

#include "effect/core/scene/render_statics.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"

#include <algorithm>

std::vector<std::uint64_t> preparationTimes(const Kyed::Project& project, std::uint64_t stepMs) {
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
            const std::uint64_t steps = (span + stepMs - 1) / stepMs;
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

// The preparation's frames are flagged as such while it lives (RenderStatics::preparing).
class PreparingScope {
public:
    PreparingScope() { Kyed::RenderStatics::setPreparing(true); }
    ~PreparingScope() { Kyed::RenderStatics::setPreparing(false); }
    PreparingScope(const PreparingScope&) = delete;
    PreparingScope& operator=(const PreparingScope&) = delete;
};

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
    const std::vector<std::uint64_t> smallTimes = preparationTimes(project, smallStepMs);
    const std::vector<std::uint64_t> fullTimes = preparationTimes(project, fullStepMs);
    const GlStateCache::Box viewport = glStateCache.viewport;
    const GlStateCache::Box small{viewport.x, viewport.y, std::min(viewport.width, smallWidth),
                                  std::min(viewport.height, smallHeight)};
    // Progress counts a frame of the play's size as fullFrameWork small ones.
    constexpr std::size_t fullFrameWork = 4;
    const float work = static_cast<float>(smallTimes.size() + fullFrameWork * fullTimes.size());
    std::size_t done = 0;
    const auto drawAt = [&](std::uint64_t t, std::size_t frameWork) {
        player.seek(t);
        player.render();
        clearToBlack();
        done += frameWork;
        return !progress || progress(static_cast<float>(done) / work);
    };
    bool finished = true;
    const PreparingScope preparing;
    glStateCache.setViewport(small);
    for (std::size_t i = 0; i < smallTimes.size() && finished; ++i)
        finished = drawAt(smallTimes[i], 1);
    glStateCache.setViewport(viewport);
    for (std::size_t i = 0; i < fullTimes.size() && finished; ++i)
        finished = drawAt(fullTimes[i], fullFrameWork);
    glFinish();
    player.seek(before);
    return finished;
}
