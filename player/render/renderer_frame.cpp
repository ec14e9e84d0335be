// One frame: the frozen stamp clock, the default GL state, the output stage, and the drawing of
// the channels (or of a preview) in between.

#include "effect/core/graph/stamp_clock.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/default_gl_state.h"
#include "gfx/state/gl_state_cache.h"
#include "player/project/effect_group.h"
#include "player/project/main_channel.h"
#include "player/project/project.h"
#include "player/render/renderer.h"
#include "player/render/renderer_walks.h"

namespace Kyed {

namespace {

// Draws or evaluates one frame while scope guards hold the stamp clock and the GL state. For
// playback, nodes are activated first, passed blocks are caught up, the current properties are
// evaluated and then the output nodes render; the previews follow shorter forms of the same path.
// A pure evaluation moves the properties without activating or drawing. The paths share the nodes'
// evaluated flags and the list of nodes that carry them, which the end of the frame resets on
// success and on an exception alike.
std::uint64_t frozenStamp = 0;

std::uint64_t frozenClock() {
    return frozenStamp;
}

// While alive, the stamp clock answers the value the previous clock gave at construction.
class FrozenStampClock {
public:
    FrozenStampClock() : previousClock_(Effect::stampClock), previousStamp_(frozenStamp) {
        // The previous clock is read before it is replaced. With nested guards it is frozenClock
        // itself, so the inner guard keeps the outer stamp: an outer 40 stays 40, and the
        // destructor puts 40 back.
        frozenStamp = previousClock_();
        Effect::stampClock = &frozenClock;
    }
    ~FrozenStampClock() {
        Effect::stampClock = previousClock_;
        frozenStamp = previousStamp_;
    }
    FrozenStampClock(const FrozenStampClock&) = delete;
    FrozenStampClock& operator=(const FrozenStampClock&) = delete;

private:
    Effect::StampClock previousClock_;
    std::uint64_t previousStamp_;
};

// While alive, GL is in the default state of the effect graph; the state found is put back.
class DefaultGlState {
public:
    DefaultGlState() { pushDefaultGlState(snapshot_); }
    ~DefaultGlState() { popDefaultGlState(snapshot_); }
    DefaultGlState(const DefaultGlState&) = delete;
    DefaultGlState& operator=(const DefaultGlState&) = delete;

private:
    GlStateCache snapshot_;
};

// The caller's target, which the output stage changes while the frame is drawn off-screen and
// needs back before it shows the frame.
struct Target {
    bool framebufferSrgb;
    bool scissorTest;
    GlStateCache::Box viewport;
    std::uint32_t drawFramebuffer;

    static Target current() {
        return {glStateCache.isFramebufferSrgbEnabled(), glStateCache.isScissorTestEnabled(),
                glStateCache.viewport, glStateCache.drawFramebuffer};
    }
    void restore() const {
        glStateCache.setFramebufferSrgbEnabled(framebufferSrgb);
        glStateCache.setScissorTestEnabled(scissorTest);
        glStateCache.setViewport(viewport);
        glStateCache.bindFramebuffer(drawFramebuffer);
    }
};

void clearColorAndDepth() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace

bool Renderer::renderFrame(std::uint64_t time, std::uint64_t wallClock, FrameKind kind,
                           const MainTimeBlock* block, Effect::Node* root, bool evaluateAll) {
    beginFrame(time, wallClock);
    // A minimised window has nothing to show, and nodes sizing buffers after the viewport would
    // fail on an empty one.
    if (glStateCache.viewport.width <= 0 || glStateCache.viewport.height <= 0)
        return false;

    FrozenStampClock stampFreeze;
    DefaultGlState defaultState;
    // Taken inside the default state, so restore() leads back to the values found here; the
    // destructor of defaultState then brings back the caller's state after the output stage has
    // finished.
    const Target target = Target::current();
    bool offScreen = false;
    try {
        prepareOutputStage();
        offScreen = outputStage_.isReady();
        if (offScreen)
            outputStage_.bind();
        drawContent(kind, time, block, root, evaluateAll);
    } catch (...) {
        endFrame();
        target.restore();
        throw;
    }
    endFrame();
    target.restore();
    if (offScreen)
        outputStage_.finish();
    return redrawRequested();
}

bool Renderer::evaluate(std::uint64_t time, std::uint64_t wallClock) {
    beginFrame(time, wallClock);
    FrozenStampClock stampFreeze;
    DefaultGlState defaultState;
    try {
        // Catch-up must come first: it writes the end values of passed blocks straight to the
        // nodes, without the evaluated flags, and would overwrite current values on a node that a
        // passed and a current block share.
        evaluateTo(time);
        evaluateChannels(time);
    } catch (...) {
        endFrame();
        throw;
    }
    endFrame();
    return preparedFrameRequested();
}

void Renderer::prepareOutputStage() {
    const bool outputSizeSet = outputWidth_ > 0;
    // Sampling an sRGB texture yields linear values, which need an sRGB framebuffer to be encoded
    // again on writing. Without one the stage is prepared even when no output size is set, at the
    // size of the viewport.
    if (hasSrgbTextures() && !hasSrgbFramebuffer()) {
        if (outputSizeSet)
            outputStage_.prepare(outputWidth_, outputHeight_);
        else
            outputStage_.prepare(glStateCache.viewport.width, glStateCache.viewport.height);
    } else if (outputSizeSet) {
        outputStage_.prepare(outputWidth_, outputHeight_);
    }
}

void Renderer::drawContent(FrameKind kind, std::uint64_t t, const MainTimeBlock* block,
                           Effect::Node* root, bool evaluateAll) {
    switch (kind) {
    case FrameKind::Playback:
        // The effects' own nodes clear what they draw into.
        activate(t, nullptr);
        evaluateTo(t);
        renderChannels(t);
        break;
    case FrameKind::Node:
        drawNodePreview(t, nullptr, root, evaluateAll);
        break;
    // A root takes precedence over the block, which then only supplies the property tracks. With
    // neither, nothing is activated or drawn.
    case FrameKind::Preview:
        if (root != nullptr)
            drawNodePreview(t, block, root, false);
        else if (block != nullptr)
            drawBlockPreview(t, *block);
        break;
    }
}

void Renderer::drawNodePreview(std::uint64_t t, const MainTimeBlock* block, Effect::Node* node,
                               bool evaluateAll) {
    activate(t, node);
    clearColorAndDepth();
    if (evaluateAll) {
        evaluateTo(t);
        evaluateChannels(t);
    } else if (block != nullptr) {
        evaluateTo(t);
        evaluateNode(node, *block, t);
    }
    clearEvaluatedFlags();
    if (node != nullptr) {
        node->render();
        // Rendering may set flags on nodes that were not evaluated here, for instance when there
        // is neither a block nor evaluateAll. Those are missing from evaluatedOrder_, so endFrame
        // would not reach them; the walk clears the whole graph instead.
        clearFlagsUpstream(node);
    }
}

void Renderer::evaluateChannels(std::uint64_t t) {
    for (const auto& channel : project_->channels()) {
        const Effect::Track& blocks = channel->blocks();
        const auto position = blocks.blockAt(t);
        // In a gap the position found may be the next block: at t = 500, one starting at 800 is
        // skipped.
        if (position == blocks.end() || (*position)->start() > t)
            continue;
        const MainTimeBlock& current = mainBlockAt(position);
        const EffectGroup* effect = current.effect();
        if (effect == nullptr)
            continue;
        if (effect->output() != nullptr) {
            evaluateNode(effect->output(), current, t);
        } else {
            for (const auto& rootRecord : effect->roots()) {
                if (rootRecord->node() != nullptr)
                    evaluateNode(rootRecord->node(), current, t);
            }
        }
    }
}

void Renderer::drawBlockPreview(std::uint64_t t, const MainTimeBlock& block) {
    const EffectGroup* effect = block.effect();
    if (effect != nullptr && effect->output() != nullptr)
        activate(t, effect->output());
    else
        deactivateAll();
    clearColorAndDepth();
    evaluateTo(t);
    renderBlock(t, block);
}

void Renderer::renderChannels(std::uint64_t t) {
    bool drew = false;
    for (const auto& channel : project_->channels()) {
        const Effect::Track& blocks = channel->blocks();
        const auto position = blocks.blockAt(t);
        // The compound assignment runs renderBlock for every covered channel; a short-circuiting
        // || would stop drawing after the first success.
        if (position != blocks.end() && (*position)->start() <= t)
            drew |= renderBlock(t, mainBlockAt(position));
    }
    if (!drew) {
        // Reached also when blocks cover t but none has an output, so that no earlier picture
        // remains.
        glStateCache.setClearColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

bool Renderer::renderBlock(std::uint64_t t, const MainTimeBlock& block) {
    const EffectGroup* effect = block.effect();
    if (effect == nullptr)
        return false;
    if (Effect::Node* output = effect->output()) {
        evaluateNode(output, block, t);
        // Drawing starts with every flag clear: nodes mark the work they do once per drawing.
        clearEvaluatedFlags();
        output->render();
        // Setting the flags again keeps later channels from evaluating shared nodes with their own
        // tracks. If channels 0 and 1 share node N, channel 0 sets its values, and channel 1 draws
        // N with them.
        markEvaluated();
        return true;
    }
    // Without an output the properties move on and nothing is drawn.
    for (const auto& root : effect->roots()) {
        if (root->node() != nullptr)
            evaluateNode(root->node(), block, t);
    }
    return false;
}

// After an exception the walks and the catch-up can leave their scratch containers filled, so
// these are emptied here as well.
void Renderer::endFrame() noexcept {
    endEvaluation();
    previousNodes_.clear();
    visited_.clear();
    activationOrder_.clear();
    blockHeap_.clear();
    cursors_.clear();
}

} // namespace Kyed
