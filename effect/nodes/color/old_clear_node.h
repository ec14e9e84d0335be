#pragma once
// The old clear node: a drawing node that clears buffers of the current frame buffer
// with one glClear. Four switches choose the colour buffer (on), the depth buffer (on), the
// accumulation buffer (off) and the stencil buffer (off). The clear colour comes from the colour
// source on its optional colour input, alpha included, and is opaque black without one; the clear
// depth and stencil values are whatever GL holds.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/streams/color_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct OldClearNodeSlots {
    enum Inputs : std::uint32_t { colorInput };
    enum DynamicProps : std::uint32_t { clearsColor, clearsDepth, clearsAccum, clearsStencil };
};

template <auto Slot> using OldClearSwitch = BoolPropImpl<SlotTag<Slot>>;

using OldClearNodeBase =
    NodeImpl<DrawSource, InputTypes<SinkImpl<StreamType_color, ColorSource>>,
             Detail::EmptyTypes<void>,
             DynamicPropTypes<OldClearSwitch<OldClearNodeSlots::clearsColor>,
                              OldClearSwitch<OldClearNodeSlots::clearsDepth>,
                              OldClearSwitch<OldClearNodeSlots::clearsAccum>,
                              OldClearSwitch<OldClearNodeSlots::clearsStencil>>>;

class OldClearNode : public OldClearNodeBase {
public:
    using ColorSink = SinkImpl<StreamType_color, ColorSource>;

    static constexpr const char* key = "clear";

    OldClearNode();
    const char* label() const override { return key; }
    // Sets the clear colour when the colour buffer is cleared, then clears the chosen buffers
    // with one glClear; no GL call at all when none is chosen.
    void render() override;

    InputImpl<ColorSink>& colorInput() { return *typedInput<OldClearNodeSlots::colorInput>(); }
    BoolPropBase& clearsColor() { return *typedDynamicProp<OldClearNodeSlots::clearsColor>(); }
    BoolPropBase& clearsDepth() { return *typedDynamicProp<OldClearNodeSlots::clearsDepth>(); }
    BoolPropBase& clearsAccum() { return *typedDynamicProp<OldClearNodeSlots::clearsAccum>(); }
    BoolPropBase& clearsStencil() { return *typedDynamicProp<OldClearNodeSlots::clearsStencil>(); }
};

// Registers OldClearNode under its key, outside the category tree.
void registerOldClearNode(NodeRegistry& registry);

} // namespace Kyed::Effect
