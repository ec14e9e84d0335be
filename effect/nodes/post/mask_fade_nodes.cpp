/*
 * Draws two kinds of overlay with the fixed-function pipeline: a tinted image added into a
 * rectangle, and a colour laid over another drawing. Both set up their state through scope
 * objects, load a projection in which the viewport runs from 0 to 1, and send four corners through
 * drawClientArrays. The scope objects undo their changes when the method returns, while the blend
 * function and the projection have none and stay as set.
 */
#include "effect/nodes/post/mask_fade_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/scoped_gl_state.h"
#include "effect/nodes/post/pass_support.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// The unit square, corners and texture coordinates alike.
const float unitSquare[8] = {0, 0, 1, 0, 1, 1, 0, 1};

// The drawing colour of a colour property.
struct DrawingColor {
    explicit DrawingColor(const AbstractColorProp& property) {
        const Kyen::Rgba rgba = property.outputRgba();
        values[0] = rgba.r;
        values[1] = rgba.g;
        values[2] = rgba.b;
        values[3] = rgba.a;
    }
    float values[4];
};

// The projection loaded with glOrtho(0, 1, 0, 1, -1, 1) and left so; the model-view selected.
void loadUnitProjection() {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    // Later matrix calls would otherwise hit the projection.
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// Four corners from client memory, the unit square's corners their texture coordinates; the
// vertex and texture-coordinate arrays are on for the draw only. (Client arrays rather than
// glBegin: drivers allocate for immediate mode.)
void drawClientArrays(GLenum mode, const float corners[8]) {
    // The pointers name client memory only while no array buffer is bound.
    BufferBindingGuard clientMemory(GL_ARRAY_BUFFER, 0);
    Util::ScopedClientArray vertices(GlStateCache::ClientArray::VertexArray, true);
    Util::ScopedTexCoordArray coordinates(true);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    // The coordinates are the unit square whatever the corners are, so the whole texture is
    // stretched over the quad. Corners must therefore come in the same order: lower left, lower
    // right, upper right, upper left.
    glTexCoordPointer(2, GL_FLOAT, 0, unitSquare);
    glDrawArrays(mode, 0, 4);
}

} // namespace

ColorMaskNode::ColorMaskNode() {
    typedInput<ColorMaskNodeSlots::image>()->configure("", 1, 1, 1);
    // Black multiplies every texel to zero, so the node adds nothing visible until a tint is set.
    typedDynamicProp<ColorMaskNodeSlots::tint>()->init("", Hsv{0, 0, 0});
    typedDynamicProp<ColorMaskNodeSlots::left>()->init("", 0.0f);
    typedDynamicProp<ColorMaskNodeSlots::bottom>()->init("", 0.0f);
    typedDynamicProp<ColorMaskNodeSlots::width>()->init("", 1.0f);
    typedDynamicProp<ColorMaskNodeSlots::height>()->init("", 1.0f);
}

void ColorMaskNode::render() {
    Texture2dSource* source = firstConnected(*typedInput<ColorMaskNodeSlots::image>());
    if (source == nullptr)
        return;
    const std::shared_ptr<Ky::Texture> texture = source->texture();
    if (!texture || texture->id() == 0)
        return;
    const float x = typedDynamicProp<ColorMaskNodeSlots::left>()->value();
    const float y = typedDynamicProp<ColorMaskNodeSlots::bottom>()->value();
    const float w = typedDynamicProp<ColorMaskNodeSlots::width>()->value();
    const float h = typedDynamicProp<ColorMaskNodeSlots::height>()->value();

    Util::FlatDrawingState flat;
    Util::ScopedProgram fixedFunction(0);
    ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture->id());
    Util::ScopedUnitCapability texturing(GlStateCache::UnitFlag::Texture2d, true);
    const DrawingColor tint(*typedDynamicProp<ColorMaskNodeSlots::tint>());
    ScopedColor color(tint.values);
    // The frame gains texel times tint: a frame value of 0.3, a texel of 0.5 and a tint of 0.4
    // give 0.3 + 0.2 = 0.5. Sums above the range of a fixed-point frame buffer are clamped.
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    Util::ScopedCapability blending(GlStateCache::Capability::Blend, true);
    loadUnitProjection();
    // With left 0.25, bottom 0.5, width 0.5 and height 0.25 the corners are (0.25, 0.5), (0.75,
    // 0.5), (0.75, 0.75) and (0.25, 0.75).
    const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    drawClientArrays(GL_TRIANGLE_FAN, corners);
}

FadeNode::FadeNode() {
    typedInput<FadeNodeSlots::drawing>()->configure("", 1, 1, 1);
    typedInput<FadeNodeSlots::image>()->configure("", 0, 1, 0);
    // Alpha 0 means that a new node shows just its first input.
    typedDynamicProp<FadeNodeSlots::color>()->init("", Hsva{0, 0, 1, 0});
}

// The opacity picks one of three paths. From 1 upwards the first input is not rendered at all, as
// the cover would hide it; at 0 or below only the first input is drawn; in between the quad is
// blended over it.
void FadeNode::render() {
    const float alpha = typedDynamicProp<FadeNodeSlots::color>()->alpha();
    Texture2dSource* image = firstConnected(*typedInput<FadeNodeSlots::image>());
    if (alpha >= 1.0f) {
        if (image != nullptr && image->hasFrameBuffer()) {
            image->renderContent();
            return;
        }
        // No blending is switched on here, so the caller's blend state applies to this quad. A
        // null texture is allowed and gives a plain fill.
        drawQuad(image != nullptr ? image->texture() : nullptr);
        return;
    }
    if (Node* drawing = firstConnected(*typedInput<FadeNodeSlots::drawing>()))
        drawing->render();
    // Written as a negation so that NaN also ends here: it fails the test against 1 above and this
    // one too, leaving just the first input drawn.
    if (!(alpha > 0.0f))
        return;
    const std::shared_ptr<Ky::Texture> texture = image != nullptr ? image->texture() : nullptr;
    // Set after the first input has rendered, since that drawing may change the blend function.
    // With a drawing alpha of 0.25 an untextured quad gives 0.25 of the colour plus 0.75 of the
    // frame.
    glStateCache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Util::ScopedCapability blending(GlStateCache::Capability::Blend, true);
    drawQuad(texture);
}

void FadeNode::drawQuad(const std::shared_ptr<Ky::Texture>& texture) {
    const bool textured = texture && texture->id() != 0;
    // Created without a name, the guard only remembers the binding; the texture is bound below
    // when there is one to draw.
    ActiveTextureBindingGuard binding(GL_TEXTURE_2D);
    Util::ScopedUnitCapability texturing(
        GlStateCache::UnitFlag::Texture2d,
        textured || glStateCache.isUnitFlagSet(glStateCache.activeTexture,
                                               GlStateCache::UnitFlag::Texture2d));
    if (textured)
        glStateCache.bindTexture(GL_TEXTURE_2D, texture->id());
    Util::FlatDrawingState flat;
    Util::ScopedProgram fixedFunction(0);
    const DrawingColor fade(*typedDynamicProp<FadeNodeSlots::color>());
    ScopedColor color(fade.values);
    // loadUnitProjection switches the matrix mode, and this scope brings back the caller's. It
    // covers the mode alone, not the loaded projection.
    Util::ScopedMatrixMode mode;
    loadUnitProjection();
    drawClientArrays(GL_QUADS, unitSquare);
}

void registerColorMaskNode(NodeRegistry& registry) {
    registerOlderKeysFirst<ColorMaskNode>(registry);
}

void registerFadeNode(NodeRegistry& registry) {
    registerNodeClasses<FadeNode>(registry);
}

} // namespace Kyed::Effect
