/*
 * Draws the bar in immediate mode from property values read afresh on each render. The values go
 * through progressBarRects, which yields the outline and fill rectangles, and drawRect sends both
 * to GL with different primitive modes. The projection is loaded before any vertex is sent.
 */
#include "effect/nodes/flow/simple_progress_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/streams/flat_draw_state.h"
#include "effect/nodes/flow/progress_bar_geometry.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// Projection: x from -r to r and y from -1 to 1, r the viewport's aspect; model-view identity.
// A viewport without height counts as square, so the projection stays finite.
void loadAspectProjection() {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    // The conversion to float comes before the division: 800 by 600 gives about 1.33, where
    // integers would give 1.
    const float aspect =
        viewport.height > 0 ? float(viewport.width) / float(viewport.height) : 1.0f;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The same unit length is kept on both axes. In a viewport of 1600 by 800, x runs from -2 to
    // 2, so x = 0.8 lies 40 percent of the way from the middle to the right edge.
    glOrtho(-aspect, aspect, -1, 1, -1, 1);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setDrawingColor(const AbstractColorProp& color) {
    const Kyen::Rgba rgba = color.outputRgba();
    glStateCache.setColor4f(rgba.r, rgba.g, rgba.b, rgba.a);
}

// The corners counter-clockwise from the lower left.
void drawRect(GLenum mode, const ProgressBarRect& rect) {
    // Going round the perimeter suits both modes: a line loop closes the last edge itself, and a
    // quad needs its corners in ring order.
    glBegin(mode);
    glVertex2f(rect.left, rect.bottom);
    glVertex2f(rect.right, rect.bottom);
    glVertex2f(rect.right, rect.top);
    glVertex2f(rect.left, rect.top);
    glEnd();
}

} // namespace

SimpleProgressNode::SimpleProgressNode() {
    using Slots = SimpleProgressNodeSlots;
    typedDynamicProp<Slots::halfSize>()->init("", {0.8f, 0.1f});
    typedDynamicProp<Slots::inset>()->init("", 0.2f);
    typedDynamicProp<Slots::centre>()->init("", {0.0f, 0.0f});
    typedDynamicProp<Slots::outline>()->init("", Hsv{0, 0, 1});
    typedDynamicProp<Slots::fill>()->init("", Hsv{0, 0, 1});
    typedDynamicProp<Slots::fraction>()->init("", 0.0f);
}

void SimpleProgressNode::render() {
    using Slots = SimpleProgressNodeSlots;
    const auto& halfSize = typedDynamicProp<Slots::halfSize>()->value();
    const auto& centre = typedDynamicProp<Slots::centre>()->value();
    const ProgressBarRects rects = progressBarRects(halfSize[0], halfSize[1], centre[0], centre[1],
                                                    typedDynamicProp<Slots::inset>()->value(),
                                                    typedDynamicProp<Slots::fraction>()->value());

    loadAspectProjection();
    FlatDrawState flat;
    // GL takes the current colour at each vertex, so the colour has to be set before the rectangle
    // it belongs to.
    setDrawingColor(*typedDynamicProp<Slots::outline>());
    drawRect(GL_LINE_LOOP, rects.outline);
    setDrawingColor(*typedDynamicProp<Slots::fill>());
    drawRect(GL_QUADS, rects.fill);
}

void registerSimpleProgressNode(NodeRegistry& registry) {
    registerNodeClasses<SimpleProgressNode>(registry);
}

} // namespace Kyed::Effect
