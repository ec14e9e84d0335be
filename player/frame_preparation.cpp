#include "player/frame_preparation.h"

#include "effect/core/scene/render_statics.h"
#include "gfx/binding/gl_api.h"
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

void clearToBlack() {
    const bool scissor = glStateCache.isScissorTestEnabled();
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setClearColor4f(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStateCache.setScissorTestEnabled(scissor);
}

} // namespace

bool prepareFrames(Player& player, const PreparationProgress& progress, PreparationRole role) {
    player.keepResources();
    Kyed::Project& project = player.project();
    const std::uint64_t before = project.currentTimeMs();
    const std::vector<std::uint64_t> smallTimes = preparationTimes(project, smallStepMs);
    // A helper leaves out the pass at the play's size: the targets it makes are its own, and the
    // code it builds there it has met in the corner.
    const std::vector<std::uint64_t> fullTimes = role == PreparationRole::Player
                                                     ? preparationTimes(project, fullStepMs)
                                                     : std::vector<std::uint64_t>();
    const GlStateCache::Box viewport = glStateCache.viewport;
    // The corner of the picture a frame of the play fills (letterboxed in the viewport).
    const GlStateCache::Box picture =
        Kyed::letterboxBox(viewport, static_cast<std::int32_t>(project.aspectWidth()),
                           static_cast<std::int32_t>(project.aspectHeight()));
    const CornerSize corner = preparationCorner(picture.width, picture.height);
    const GlStateCache::Box small{viewport.x, viewport.y, corner.width, corner.height};
    // Progress counts a frame of the play's size as fullFrameWork small ones.
    constexpr std::size_t fullFrameWork = 4;
    const float work = static_cast<float>(smallTimes.size() + fullFrameWork * fullTimes.size());
    std::size_t done = 0;
    // Whether a node asked for a frame at the play's size while the last frame was drawn (the
    // loading screen drawn in progress begins frames of its own).
    bool frameAsked = false;
    const auto drawAt = [&](std::uint64_t t, std::size_t frameWork) {
        player.seek(t);
        player.render();
        frameAsked = Kyed::RenderStatics::preparedFrameRequested();
        clearToBlack();
        done += frameWork;
        return !progress || progress(static_cast<float>(done) / work);
    };
    // A frame at the play's size where a node asked for one (in an evaluation or a small frame).
    const auto drawAsked = [&](std::uint64_t t) {
        glStateCache.setViewport(viewport);
        const bool goOn = drawAt(t, 0);
        glStateCache.setViewport(small);
        return goOn;
    };
    bool finished = true;
    const PreparingScope preparing;
    glStateCache.setViewport(small);
    const std::size_t count = smallTimes.size();
    for (std::size_t k = 0; k < count && finished; ++k) {
        const std::size_t i = role == PreparationRole::Player ? k : count - 1 - k;
        // Every time a frame of the play may take since the last frame drawn (times are whole
        // milliseconds) is evaluated without drawing.
        for (std::uint64_t t = i == 0 ? smallTimes[0] : smallTimes[i - 1] + 1;
             t < smallTimes[i] && finished; ++t) {
            player.seek(t);
            if (player.evaluate())
                finished = drawAsked(t);
        }
        if (finished)
            finished = drawAt(smallTimes[i], 1);
        if (finished && frameAsked)
            finished = drawAsked(smallTimes[i]);
    }
    // From the end back to the start: a driver keeps what it built for a state in caches of
    // bounded size and drops what went longest unused (llvmpipe does), and a production may hold
    // more than they do. Drawn last, the play's first scenes find their code where the play meets
    // them, and the play makes room only as it goes.
    glStateCache.setViewport(viewport);
    for (std::size_t i = fullTimes.size(); i > 0 && finished; --i)
        finished = drawAt(fullTimes[i - 1], fullFrameWork);
    glFinish();
    player.seek(before);
    return finished;
}
