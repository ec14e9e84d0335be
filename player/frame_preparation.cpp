#include "player/frame_preparation.h"

#include "effect/core/scene/render_statics.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/storage_count.h"
#include "gfx/state/gl_state_cache.h"
#include "player/player.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/letterbox.h"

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
            const std::uint64_t steps =
                stepMs == 0 ? std::min<std::uint64_t>(span, 1) : (span + stepMs - 1) / stepMs;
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

bool isPowerOfTwo(std::int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// side halved `shift` times, at least 1, and not a power of two where side is not.
std::int32_t cornerSide(std::int32_t side, int shift) {
    const std::int32_t halved = std::max(side >> shift, 1);
    return isPowerOfTwo(halved) && !isPowerOfTwo(side) ? halved + 1 : halved;
}

} // namespace

CornerSize preparationCorner(std::int32_t width, std::int32_t height) {
    int shift = 0;
    while (shift < 30 && (width >> shift) > smallWidth)
        ++shift;
    return {cornerSide(width, shift), cornerSide(height, shift)};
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

// Clears the viewport a frame was drawn in to black: only that, as a clear of the whole frame
// buffer after every small frame would cost a software renderer more than drawing it.
void clearToBlack() {
    const bool scissor = glStateCache.isScissorTestEnabled();
    glStateCache.pushScissor(glStateCache.viewport, true);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.setScissorTestEnabled(scissor);
    glStateCache.popScissor();
}

} // namespace

bool prepareFrames(Player& player, const PreparationProgress& progress, PreparationRole role) {
    player.keepResources();
    Kyed::Project& project = player.project();
    const std::uint64_t before = project.currentTimeMs();
    const std::vector<std::uint64_t> cornerTimes = preparationTimes(project, smallStepMs);
    const GlStateCache::Box viewport = glStateCache.viewport;
    // The corner of the picture a frame of the play fills (letterboxed in the viewport).
    const GlStateCache::Box picture =
        Kyed::letterboxBox(viewport, static_cast<std::int32_t>(project.aspectWidth()),
                           static_cast<std::int32_t>(project.aspectHeight()));
    const CornerSize corner = preparationCorner(picture.width, picture.height);
    const GlStateCache::Box small{viewport.x, viewport.y, corner.width, corner.height};
    // The player's times whose corner frames allocated storage, in increasing order. A helper
    // keeps none: it leaves out the pass at the play's size, as the targets it would make are its
    // own and the code it would build there it has met in the corner.
    std::vector<std::uint64_t> allocatingTimes;
    // Whether a node asked for a frame at the play's size while the last frame was drawn (the
    // loading screen drawn in progress begins frames of its own).
    bool frameAsked = false;
    // Whether the last frame drawn allocated storage.
    bool allocated = false;
    const auto drawAt = [&](std::uint64_t t, float done) {
        player.seek(t);
        const std::uint64_t allocations = Ky::storageAllocations();
        player.render();
        allocated = Ky::storageAllocations() != allocations;
        frameAsked = Kyed::RenderStatics::preparedFrameRequested();
        clearToBlack();
        return !progress || progress(done);
    };
    // The corner pass fills this share of the progress, the pass at the play's size the rest.
    constexpr float cornerShare = 0.85f;
    float done = 0;
    // A frame at the play's size where a node asked for one (in an evaluation or a small frame).
    const auto drawAsked = [&](std::uint64_t t) {
        glStateCache.setViewport(viewport);
        const bool goOn = drawAt(t, done);
        glStateCache.setViewport(small);
        return goOn;
    };
    bool finished = true;
    const PreparingScope preparing;
    glStateCache.setViewport(small);
    const std::size_t count = cornerTimes.size();
    for (std::size_t k = 0; k < count && finished; ++k) {
        const std::size_t i = role == PreparationRole::Player ? k : count - 1 - k;
        // Every time a frame of the play may take since the last frame drawn (times are whole
        // milliseconds) is evaluated without drawing.
        for (std::uint64_t t = i == 0 ? cornerTimes[0] : cornerTimes[i - 1] + 1;
             t < cornerTimes[i] && finished; ++t) {
            player.seek(t);
            if (player.evaluate())
                finished = drawAsked(t);
        }
        if (!finished)
            break;
        done = cornerShare * static_cast<float>(k + 1) / static_cast<float>(count);
        finished = drawAt(cornerTimes[i], done);
        if (allocated && role == PreparationRole::Player)
            allocatingTimes.push_back(cornerTimes[i]);
        if (finished && frameAsked)
            finished = drawAsked(cornerTimes[i]);
    }
    // At the play's size where a corner frame allocated (a target the corner made at its size, the
    // play would make again at its own), from the end back to the start: a driver keeps what it
    // built for a state in caches of bounded size and drops what went longest unused (llvmpipe
    // does), and a production may hold more than they do. Drawn last, the play's first scenes
    // find their code where the play meets them, and the play makes room only as it goes.
    glStateCache.setViewport(viewport);
    const std::size_t full = allocatingTimes.size();
    for (std::size_t k = 0; k < full && finished; ++k) {
        done =
            cornerShare + (1 - cornerShare) * static_cast<float>(k + 1) / static_cast<float>(full);
        finished = drawAt(allocatingTimes[full - 1 - k], done);
    }
    glFinish();
    player.seek(before);
    return finished;
}

bool prepareFramesBesideHelper(Player& player, const PreparationProgress& progress,
                               const std::function<void()>& helperDone) {
    const bool finished = prepareFrames(player, progress);
    helperDone();
    return finished;
}
