/*
 * Draws the connected source into the lower left corner of an off-screen target, then draws that
 * corner as a quad over the viewport. On each call render() chooses between passing the source
 * straight through, capturing it again, and showing the last capture. capture() fills the target
 * and drawCapture() shows it; both take the size of the used corner from captureWidth() and
 * captureHeight(). The evaluated and properties-changed flags decide when a capture is due, and
 * making a target marks the properties changed so that a hold cannot keep an unfilled one.
 */
#include "effect/nodes/post/pixelate_node.h"

#include "base/data_bank.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/util/render_target_formats.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/pass_support.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect {

namespace {

// trunc(side · amount²), at least 1, in single precision.
std::int32_t captureSide(std::int32_t side, float amount) {
    // The square makes small amounts coarse quickly: a side of 800 at amount 0.5 gives 800 · 0.25
    // = 200.
    const float scaled = float(side) * (amount * amount);
    // An amount of 0 would give an empty viewport, so one texel stays: a side of 5 at amount 0.1
    // gives 0.05, truncated to 0 and raised to 1.
    return std::max(1, std::int32_t(scaled));
}

// GL_FRAMEBUFFER_SRGB as the capture format needs it, then the capture frame buffer bound.
void bindCapture(const CaptureTarget& target) {
    if (Ky::isSrgbFormat(target.texture->internalFormat())) {
        glStateCache.bindFramebuffer(target.capture->id());
        // Switched on only where the context has sRGB frame buffers. The callers' setting is put
        // back by the saver in capture().
        if (hasSrgbFramebuffer())
            glStateCache.setEnabled(GlStateCache::Capability::FramebufferSrgb, true);
    } else {
        glStateCache.setEnabled(GlStateCache::Capability::FramebufferSrgb, false);
        glStateCache.bindFramebuffer(target.capture->id());
    }
}

// The scissor stack with one box pushed, replacing the current one, while the scope lives.
class PushedScissor {
public:
    explicit PushedScissor(const GlStateCache::Box& box) { glStateCache.pushScissor(box, true); }
    // The destructor pops the box, so the stack stays balanced even when the input's drawing
    // throws.
    ~PushedScissor() { glStateCache.popScissor(); }
    // A copy would pop the same box twice.
    PushedScissor(const PushedScissor&) = delete;
    PushedScissor& operator=(const PushedScissor&) = delete;
};

} // namespace

PixelateNode::PixelateNode() {
    typedInput<PixelateNodeSlots::drawing>()->configure("", 1, 1, 1);
    typedStaticProp<PixelateNodeSlots::format>()->init("", Util::renderTargetFormats, GL_SRGB);
    typedStaticProp<PixelateNodeSlots::samples>()->init("", -1, 32, -1);
    typedStaticProp<PixelateNodeSlots::depth>()->init("", true);
    typedStaticProp<PixelateNodeSlots::stencil>()->init("", true);
    // With this default a new node passes its input through, as render() takes the direct path at
    // amount 1.
    typedDynamicProp<PixelateNodeSlots::amount>()->init("", 1.0f);
    typedDynamicProp<PixelateNodeSlots::hold>()->init("", 0);
}

PixelateNode::~PixelateNode() = default;

void PixelateNode::init() {
    DataBank bank(nullptr, 0);
    program_ = Ky::Program::load("post-direct.mf", true, true, bank);
}

void PixelateNode::createResources() {
    createTarget();
}

void PixelateNode::releaseResources() {
    // An empty target makes drawCapture() do nothing until createTarget() has run again.
    target_ = CaptureTarget();
}

void PixelateNode::staticPropChanged(StaticProperty*) {
    // Before the resources exist there is nothing to rebuild: createResources() reads the
    // properties as they are then.
    if (hasFlag(ResourcesCreated))
        createTarget();
}

void PixelateNode::createTarget() {
    // The old target is let go first, so a failure below leaves the node with no target rather
    // than one that no longer fits its properties.
    target_ = CaptureTarget();
    // Ends a hold: render() must capture into the new target before showing it.
    setPropsChanged(true);
    const GlStateCache::Box& viewport = glStateCache.viewport;
    target_ = createCaptureTarget(
        {std::uint32_t(typedStaticProp<PixelateNodeSlots::format>()->value()),
         typedStaticProp<PixelateNodeSlots::samples>()->value(),
         typedStaticProp<PixelateNodeSlots::depth>()->value(),
         typedStaticProp<PixelateNodeSlots::stencil>()->value(), viewport.width, viewport.height});
}

// capture() sizes its viewport with this and drawCapture() its texture coordinates, so both must
// see the same amount and target; otherwise the stretch would show texels outside the drawn
// corner.
std::int32_t PixelateNode::captureWidth() const {
    if (!target_.texture)
        return 1;
    return captureSide(target_.texture->width(),
                       typedDynamicProp<PixelateNodeSlots::amount>()->value());
}

std::int32_t PixelateNode::captureHeight() const {
    if (!target_.texture)
        return 1;
    return captureSide(target_.texture->height(),
                       typedDynamicProp<PixelateNodeSlots::amount>()->value());
}

void PixelateNode::render() {
    Node* source = firstConnected(*typedInput<PixelateNodeSlots::drawing>());
    if (source == nullptr)
        return;
    // The amount is clamped to [0, 1], so this means exactly 1. Neither flag is touched here, so a
    // property change stays pending for the next capture.
    if (typedDynamicProp<PixelateNodeSlots::amount>()->value() >= 1.0f) {
        source->render();
        return;
    }
    // Without resources (the node is not active) there is no target to draw into.
    if (!hasFlag(ResourcesCreated))
        return;
    // A changed property overrides the hold for one capture; the flag is cleared after it, and the
    // hold takes effect again.
    const bool holding =
        typedDynamicProp<PixelateNodeSlots::hold>()->value() != 0 && !propsChanged();
    if (!isEvaluated() && !holding) {
        const GlStateCache::Box& viewport = glStateCache.viewport;
        // Only a new capture compares the sizes. While holding, the old target stays and its image
        // is stretched over the viewport, whatever size that has now.
        if (!target_.texture || viewport.width != target_.texture->width() ||
            viewport.height != target_.texture->height())
            createTarget();
        if (!target_.texture || target_.texture->id() == 0)
            return;
        capture(*source);
        // The flags change only after capture() has returned, so a source that throws leaves the
        // capture still due.
        setEvaluated(true);
        setPropsChanged(false);
    }
    drawCapture();
}

void PixelateNode::capture(Node& source) {
    const std::int32_t w = captureWidth();
    const std::int32_t h = captureHeight();
    // This saver and the next are given the present values and so change nothing yet; they put
    // back what bindCapture() and the resolve step alter.
    Util::ScopedCapability srgb(GlStateCache::Capability::FramebufferSrgb,
                                glStateCache.isEnabled(GlStateCache::Capability::FramebufferSrgb));
    Util::ScopedFramebuffer frameBuffer(glStateCache.drawFramebuffer);
    Util::ScopedCapability scissor(GlStateCache::Capability::ScissorTest, false);
    bindCapture(target_);
    {
        // The same box serves viewport and scissor, because glClear heeds the scissor and not the
        // viewport.
        const GlStateCache::Box box{0, 0, w, h};
        Util::ScopedViewport viewport(box);
        PushedScissor scissorBox(box);
        source.render();
    }
    // The copy stands outside the block above, so the small viewport and scissor box are already
    // gone; a scissor would cut the blit.
    if (target_.resolve) {
        const std::int32_t width = target_.texture->width();
        const std::int32_t height = target_.texture->height();
        glStateCache.bindFramebuffer(target_.resolve->id());
        const std::uint32_t savedRead = glStateCache.readFramebuffer;
        glStateCache.bindReadFramebuffer(target_.capture->id());
        // A multisampled source allows no scaling in a blit, so both rectangles are the full
        // target, though only the corner is shown. Depth and stencil served the input's drawing
        // alone and are not copied.
        glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        glStateCache.bindReadFramebuffer(savedRead);
    }
}

void PixelateNode::drawCapture() {
    if (!target_.texture || target_.texture->id() == 0 || !program_)
        return;
    // Limits sampling to the drawn corner: a target 800 wide at amount 0.5 holds 200 drawn texels,
    // so u = 200 / 800 = 0.25.
    const float u = float(captureWidth()) / float(target_.texture->width());
    const float v = float(captureHeight()) / float(target_.texture->height());
    const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float coordinates[8] = {0, 0, u, 0, u, v, 0, v};

    Util::ScopedProgram current(program_->id());
    Util::FlatDrawingState flat;
    Util::ScopedMatrixMode mode;
    glStateCache.setMatrixMode(GL_PROJECTION);
    ScopedUnitBinding binding(0, GlStateCache::TextureTarget::Texture2d, target_.texture->id());
    // glOrtho multiplies the current matrix, so the identity has to be loaded first.
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    // The pointers name client memory only while no array buffer is bound.
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    Util::ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
    Util::ScopedTexCoordArray texCoords(true);
    // The arrays are read only when glDrawArrays runs, so both must stay in scope until then.
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_QUADS, 0, 4);
}

void registerPixelateNode(NodeRegistry& registry) {
    registerNodeClasses<PixelateNode>(registry);
}

} // namespace Kyed::Effect
