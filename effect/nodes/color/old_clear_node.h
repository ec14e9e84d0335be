#pragma once
// The old clear node ("clear"): a drawing node that clears buffers of the current frame buffer
// with one glClear. Four switches choose the colour buffer (on), the depth buffer (on), the
// accumulation buffer (off) and the stencil buffer (off). The clear colour comes from the colour
// source on its optional colour input, alpha included, and is opaque black without one; the clear
// depth and stencil values are whatever GL holds.

#include "effect/core/bool_property.h"
#include "effect/core/color_source.h"
#include "effect/core/draw_source.h"
#include "effect/core/input_impl.h"
#include "effect/core/node_impl.h"
#include "effect/core/sink.h"
#include "effect/core/unique_tag.h"

namespace Kyed::Effect {

class NodeRegistry;

struct OldClearNodeTag;

template <int N> using OldClearSwitch = BoolPropImpl<Kyen::Unique<N, OldClearNodeTag>>;

using OldClearNodeBase =
    NodeImpl<DrawSource, InputTypes<SinkImpl<StreamType_color, ColorSource>>, Detail::EmptyTypes<void>,
             DynamicPropTypes<OldClearSwitch<0>, OldClearSwitch<1>, OldClearSwitch<2>,
                              OldClearSwitch<3>>>;

class OldClearNode : public OldClearNodeBase {
public:
    using ColorSink = SinkImpl<StreamType_color, ColorSource>;

    OldClearNode();
    const char* label() const override { return "clear"; }
    // Sets the clear colour when the colour buffer is cleared, then clears the chosen buffers
    // with one glClear; no GL call at all when none is chosen.
    void render() override;

    InputImpl<ColorSink>& colorInput() { return *typedInput<0>(); }
    BoolPropBase& clearsColor() { return *typedDynamicProp<0>(); }
    BoolPropBase& clearsDepth() { return *typedDynamicProp<1>(); }
    BoolPropBase& clearsAccum() { return *typedDynamicProp<2>(); }
    BoolPropBase& clearsStencil() { return *typedDynamicProp<3>(); }
};

// Registers "clear", outside the category tree.
void registerOldClearNode(NodeRegistry& registry);

} // namespace Kyed::Effect
