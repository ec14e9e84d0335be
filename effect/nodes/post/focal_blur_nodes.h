#pragma once
// The focal blur nodes: draw the texture of a 2D texture source over the whole viewport, blurred
// with a Gaussian ("blur.focus.gauss") or a box kernel ("blur.focus.box") everywhere but around a
// focus point, where a disc stays sharp (a depth-of-field look without depth). With a radius of 0
// a source that renders into a frame buffer of its own draws its content itself; another source's
// texture is drawn unblurred. With the alpha flag the result is blended over the frame by its
// alpha.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/post/texture2d_blur_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct FocalBlurNodeSlots {
    enum StaticProps : std::uint32_t { alpha, tileSize, scaleWithHeight };
    enum DynamicProps : std::uint32_t { radius, interval, focusCentre, focusRadius };
};

using FocalBlurNodeBase =
    Texture2dBlurNode<StaticPropTypes<BoolPropImpl<SlotTag<FocalBlurNodeSlots::alpha>>,
                                      BoundedIntPropImpl<SlotTag<FocalBlurNodeSlots::tileSize>>,
                                      BoolPropImpl<SlotTag<FocalBlurNodeSlots::scaleWithHeight>>>,
                      DynamicPropTypes<BoundedFloatPropImpl<SlotTag<FocalBlurNodeSlots::radius>>,
                                       BoundedFloatPropImpl<SlotTag<FocalBlurNodeSlots::interval>>,
                                       VectorPropImpl<SlotTag<FocalBlurNodeSlots::focusCentre>, 2>,
                                       FloatPropImpl<SlotTag<FocalBlurNodeSlots::focusRadius>>>>;

// Properties, all unnamed. Static: alpha (false), tile size (512, 16 to 2048), scale the interval
// with the viewport height / 1080 (true). Dynamic: radius in taps (0, 0 to 16), interval in window
// pixels (1, 1 to 1023), the focus point as fractions of the viewport from its lower left corner
// ((0.5, 0.5)), the radius of the sharp disc as a fraction of the viewport height (0.25; a
// negative one counts as its absolute value).
class FocalBlurNode : public FocalBlurNodeBase {
public:
    // Records of version 1 lack static property 2; version 0 has one more bool after the alpha
    // flag.
    static constexpr std::uint16_t currentVersion = 2;

    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // The focal mode, alpha flag and tile size into the blur passes; acquires their shader set.
    void init() override;
    void staticPropChanged(StaticProperty* property) override;
    void render() override;

protected:
    explicit FocalBlurNode(Util::BlurWeightFunction weight);
};

class FocalGaussianBlurNode final : public FocalBlurNode {
public:
    static constexpr const char* key = "blur.focus.gauss";
    FocalGaussianBlurNode() : FocalBlurNode(Util::gaussianWeight) {}
    const char* label() const override { return "focus.gauss"; }
    const char* typeKey() const override { return key; }
};

class FocalBoxBlurNode final : public FocalBlurNode {
public:
    static constexpr const char* key = "blur.focus.box";
    FocalBoxBlurNode() : FocalBlurNode(Util::boxWeight) {}
    const char* label() const override { return "focus.box"; }
    const char* typeKey() const override { return key; }
};

// Registers "blur.focus.gauss" and "blur.focus.box", in that order, with the checking creator;
// neither is listed in a category.
void registerFocalBlurNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
