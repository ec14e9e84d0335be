/*
 * Maps colour channels through a curve of control points and draws the same curve with
 * immediate-mode OpenGL. points_ owns the points in property order, while the inherited sorted_
 * holds raw pointers to them for evaluation; makePoints fills both. apply calls
 * takePropertyChanges and render calls sortPoints before evaluating, whereas curveAt uses sorted_
 * as it stands.
 */
#include "effect/nodes/color/color_curve_node.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// Samples of the drawn curve, 1/255 apart from 0 to 1.
constexpr int curveSamples = 256;
constexpr float sampleStep = 0.003921569f;
// The half size of a point's marker, in pixels of the viewport's shorter side.
constexpr float markerPixels = 8;

float curveY(const CurvePoint* p) {
    return p->value()[1];
}

void drawBox(float left, float bottom, float right, float top) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}

} // namespace

// The mask wraps large counts instead of limiting them: 258 becomes 2 and 256 becomes 0.
ColorCurveNode::ColorCurveNode(unsigned pointCount) : ColorRampNode(rampSmooth) {
    initSwitches<ColorCurveNodeSlots::red>();
    rebuild(pointCount & 0xffu);
}

ColorCurveNode::~ColorCurveNode() = default;

std::uint32_t ColorCurveNode::dynamicPropCount() const {
    // The four switches come first, so a node with 3 points reports 7 properties.
    return ColorCurveNodeSlots::firstPoint + static_cast<std::uint32_t>(points_.size());
}

DynamicProperty* ColorCurveNode::dynamicProp(std::uint32_t i) {
    // Index 6 is points_[2]; i must be below dynamicPropCount().
    return i < ColorCurveNodeSlots::firstPoint ? ColorRampNode::dynamicProp(i)
                                               : points_[i - ColorCurveNodeSlots::firstPoint].get();
}

void ColorCurveNode::makePoints(std::size_t count) {
    points_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto made = std::make_unique<CurvePoint>();
        made->init(nameFromFormat("Point %1%", i).c_str(), 0.0f, 1.0f, evenPlace(i, count));
        // The raw pointer is taken before the move empties made. It stays valid when points_
        // grows, since only the owning pointers move, but not once points_ is cleared.
        sorted_.push_back(made.get());
        points_.push_back(std::move(made));
    }
}

float ColorCurveNode::curveAt(float v) const {
    const std::int32_t m = mode().value();
    if (!isRampMode(m) || sorted_.empty())
        return v;
    return rampValue(sorted_, m, v, place, curveY);
}

Kyen::Rgba ColorCurveNode::apply(const Kyen::Rgba& c) {
    takePropertyChanges();
    bool applies = false;
    ColorChannels value = channelsOf(inputFor(c, applies));
    if (!applies)
        return rgbaOf(value);
    const std::int32_t m = mode().value();
    // Mode and switches are read once, so the four channels are mapped under the same settings.
    const std::array<bool, 4> on = switches<ColorCurveNodeSlots::red>();
    for (std::size_t k = 0; k < 4; ++k) {
        if (on[k])
            value[k] = rampValue(sorted_, m, value[k], place, curveY);
    }
    return rgbaOf(value);
}

void ColorCurveNode::render() {
    // curveAt reads sorted_ without sorting it, so this has to precede the drawing.
    sortPoints();
    const bool depthTest = glStateCache.isDepthTestEnabled();
    const std::uint32_t matrixMode = glStateCache.matrixMode;
    glStateCache.setDepthTestEnabled(false);

    // The unit square centred in the viewport, filling its shorter side; a viewport without area
    // counts as square. The projection stays loaded afterwards.
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float aspect = w > 0 && h > 0 ? w / h : 1.0f;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 200 by 100 viewport has aspect 2 and shows x from -0.5 to 1.5 with y from 0 to 1; at 100
    // by 200 the two ranges swap.
    if (aspect >= 1)
        glOrtho(-0.5 * (aspect - 1), 0.5 * (aspect - 1) + 1, 0, 1, -1, 1);
    else
        glOrtho(0, 1, -0.5 * (1 / aspect - 1), 0.5 * (1 / aspect - 1) + 1, -1, 1);

    // The square shrunk to 90 % about its centre.
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The last call acts on a vertex first: the centre moves to the origin, is scaled there and
    // moves back, so x = 0 lands at 0.05 and x = 1 at 0.95.
    glTranslatef(0.5f, 0.5f, 0.5f);
    glScalef(0.9f, 0.9f, 1);
    glTranslatef(-0.5f, -0.5f, 0);

    drawBox(0, 0, 1, 1);
    glBegin(GL_LINE_STRIP);
    glVertex2f(0, curveAt(0));
    // Sample 0 is already emitted; sample 255 falls at x = 1 within rounding, which ends the line
    // at the frame's right edge.
    for (int i = 1; i < curveSamples; ++i) {
        const float x = static_cast<float>(i) * sampleStep;
        glVertex2f(x, curveAt(x));
    }
    glEnd();
    const float shorter = aspect >= 1 ? h : w;
    // With a shorter side of 400 pixels d is 0.02; a side of 0 counts as 1 to avoid dividing by
    // zero.
    const float d = markerPixels / (shorter > 0 ? shorter : 1);
    for (const auto& p : points_) {
        const float x = p->value()[0];
        const float y = p->value()[1];
        drawBox(x - d, y - d, x + d, y + d);
    }

    // The pop must come while the modelview matrix is still selected, or it would act on the
    // restored mode's stack.
    glPopMatrix();
    glStateCache.setMatrixMode(matrixMode);
    glStateCache.setDepthTestEnabled(depthTest);
}

void registerColorCurveNodes(NodeRegistry& registry) {
    registerRampNodes<ColorCurveNode>(registry, "Color/Curve");
}

} // namespace Kyed::Effect
