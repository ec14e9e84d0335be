#pragma once
// "colorfn.curve": the tone curve of an image editor. N control points (x, y) in the unit square,
// sorted by x and joined by steps, straight lines or smooth cubic segments (mode 0, 1, 2; smooth
// at first), map the channels whose switch is on (red, green and blue at first) through one
// curve; levels beyond the first and last point take those points' outputs. A new node's points
// lie evenly on the diagonal. Drawn, the node shows its curve as a diagram: the frame, the curve
// and a marker per point, in the current colour.
//
// Properties: static 0 the mode; dynamic 0 to 3 the switches, then point i as "Point i" (a vector
// of two bounded to [0, 1], x first).

#include "effect/core/properties/bounded_vector_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/nodes/color/color_ramp_node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

struct ColorCurveNodeSlots {
    enum DynamicProps : std::uint32_t { red, green, blue, alpha, firstPoint };
};

using CurvePoint = BoundedVectorProp<2>;

class ColorCurveNode
    : public ColorRampNode<ColorCurveNode, SwitchedPropTypes<ColorCurveNodeSlots::DynamicProps>,
                           CurvePoint*> {
public:
    static constexpr const char* key = "colorfn.curve";
    static constexpr const char* labelText = "curve";

    // With pointCount points (its low 8 bits; none below 2).
    explicit ColorCurveNode(unsigned pointCount = 0);
    ~ColorCurveNode() override;

    std::uint32_t dynamicPropCount() const override;
    DynamicProperty* dynamicProp(std::uint32_t i) override;

    void render() override;
    Kyen::Rgba apply(const Kyen::Rgba& c) override;

    // The curve at level v; v itself without points or in another mode.
    float curveAt(float v) const;

    std::size_t pointCount() const { return points_.size(); }
    CurvePoint& point(std::size_t i) const { return *points_[i]; }

    // For the ramp base.
    void makePoints(std::size_t count);
    void dropPoints() { points_.clear(); }
    static float place(const CurvePoint* p) { return p->value()[0]; }

private:
    std::vector<std::unique_ptr<CurvePoint>> points_;
};

// "colorfn.curve" (no points, in no category), then "colorfn.curve.2" to "colorfn.curve.9" under
// "Color/Curve/2 Points" to "Color/Curve/9 Points".
void registerColorCurveNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
