#pragma once
// "texfan": a fan of textured quads, the blades, added to the current frame buffer with the
// fixed-function pipeline. Blade i shows the whole texture of input 0 over [-A, A] x [-1, 1]
// (A the aspect's magnitude, at least 1), scaled uniformly and turned about the view axis by i
// steps of the total angle divided by the blade count (plus one when a gap is left), blended
// additively with a common alpha; a border width f > 0 fades each blade from an inner rectangle
// inset by f out to transparent corners. Input 1's matrix is applied before the blade's scale and
// turn, input 2's after them.
//
// The drawing loads an orthographic projection of the viewport's aspect and leaves it loaded,
// leaves the blend function (GL_SRC_ALPHA, GL_ONE) set, the model-view matrix selected, the
// texture and model-view matrices at the identity and the active unit's S and T generation modes
// and planes object-linear (the generation itself is off again); every other state it changes is
// set back. The blades come from client memory, drawn with no array or element-array buffer
// bound. A property value that is not finite counts as its default; an empty viewport draws
// nothing.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/texture_sinks.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct TexFanNodeSlots {
    enum Inputs : std::uint32_t { texture, outerMatrix, innerMatrix };
    enum StaticProps : std::uint32_t { gap };
    enum DynamicProps : std::uint32_t { bladeCount, scale, angle, alpha, aspect, border };
};

using TexFanMatrixSink = SinkImpl<StreamType_matrix, MatrixSource>;

class TexFanNode
    : public NodeImpl<DrawSource, InputTypes<Texture2dSink, TexFanMatrixSink, TexFanMatrixSink>,
                      StaticPropTypes<BoolPropImpl<SlotTag<TexFanNodeSlots::gap>>>,
                      DynamicPropTypes<
                          BoundedIntPropImpl<SlotTag<TexFanNodeSlots::bladeCount>>,
                          FloatPropImpl<SlotTag<TexFanNodeSlots::scale>>,
                          FloatPropImpl<SlotTag<TexFanNodeSlots::angle>>,
                          BoundedFloatPropImpl<SlotTag<TexFanNodeSlots::alpha>>,
                          PropFilter<FloatPropImpl<SlotTag<TexFanNodeSlots::aspect>>, AspectFilter>,
                          BoundedFloatPropImpl<SlotTag<TexFanNodeSlots::border>>>> {
public:
    static constexpr const char* key = "texfan";
    // Version 0 records have no gap flag (their fans leave a gap), versions 0 and 1 no aspect,
    // versions below 3 no border.
    static constexpr std::uint16_t currentVersion = 3;

    // Inputs: the texture (exactly one), then two optional matrices. Properties, all unnamed:
    // static gap (false); dynamic blade count (5, 1 to 100), scale (1.75), total angle in degrees
    // (360), alpha (0.85, 0 to 1), aspect (1) and border width (0, 0 to 1).
    TexFanNode();

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    void readProps(DemoReader& reader, std::uint16_t version) override;
    void render() override;
};

// Registers "texfan", listed in no category.
void registerTexFanNode(NodeRegistry& registry);

} // namespace Kyed::Effect
