#pragma once
// The clear nodes: drawing nodes that clear buffers of the current render target with one
// glClear, with one animatable switch per buffer (colour on, depth on, accumulation off, stencil
// off) and an animatable clear colour. "clear2" takes its colour from a colour property and hands
// it out for the frame buffer (sRGB-encoded when the system does not render through sRGB
// textures); "clear.vector" clears with four plain floats exactly as they are, for float targets
// and values outside [0, 1]. The clear colour is set only when the colour buffer is cleared and
// stays set afterwards; masks, scissor, clear depth and clear stencil are the caller's.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/draw_source.h"

#include <array>
#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ClearNodeSlots {
    enum DynamicProps : std::uint32_t {
        color,
        clearsColor,
        clearsDepth,
        clearsAccum,
        clearsStencil,
    };
};

template <auto Slot> using ClearSwitch = BoolPropImpl<SlotTag<Slot>>;

// What the two clear nodes share: no inputs, the colour property ColorProp and the four switches,
// all unnamed; the label "clear".
template <class ColorProp>
class ClearNodeImpl
    : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<ColorProp, ClearSwitch<ClearNodeSlots::clearsColor>,
                                       ClearSwitch<ClearNodeSlots::clearsDepth>,
                                       ClearSwitch<ClearNodeSlots::clearsAccum>,
                                       ClearSwitch<ClearNodeSlots::clearsStencil>>> {
public:
    ClearNodeImpl();

    const char* label() const override { return "clear"; }
    // Sets the clear colour through glStateCache when the colour buffer is cleared, then clears
    // the chosen buffers with one glClear; no GL call at all when no switch is on.
    void render() override;

    ColorProp& color() { return *this->template typedDynamicProp<ClearNodeSlots::color>(); }
    BoolPropBase& clearsColor() { return clearSwitch<ClearNodeSlots::clearsColor>(); }
    BoolPropBase& clearsDepth() { return clearSwitch<ClearNodeSlots::clearsDepth>(); }
    BoolPropBase& clearsAccum() { return clearSwitch<ClearNodeSlots::clearsAccum>(); }
    BoolPropBase& clearsStencil() { return clearSwitch<ClearNodeSlots::clearsStencil>(); }

private:
    template <ClearNodeSlots::DynamicProps Slot> BoolPropBase& clearSwitch() {
        return *this->template typedDynamicProp<Slot>();
    }
    // Red, green, blue, alpha for glClearColor.
    virtual std::array<float, 4> clearColor() = 0;
};

using ClearColorProp = ColorAlphaPropImpl<SlotTag<ClearNodeSlots::color>>;
using ClearVectorProp = VectorPropImpl<SlotTag<ClearNodeSlots::color>, 4>;

extern template class ClearNodeImpl<ClearColorProp>;
extern template class ClearNodeImpl<ClearVectorProp>;

class ClearNode : public ClearNodeImpl<ClearColorProp> {
public:
    static constexpr const char* key = "clear2";

    // Opaque black, stored as HSV.
    ClearNode();
    const char* typeKey() const override { return key; }

private:
    // The colour for the frame buffer: linear with sRGB textures, else sRGB-encoded; alpha as
    // stored.
    std::array<float, 4> clearColor() override;
};

class ClearVectorNode : public ClearNodeImpl<ClearVectorProp> {
public:
    static constexpr const char* key = "clear.vector";

    // Transparent black.
    ClearVectorNode();
    const char* typeKey() const override { return key; }

private:
    // The four components unchanged, unclamped.
    std::array<float, 4> clearColor() override;
};

// Registers ClearNode, then ClearVectorNode, under their keys, outside the category tree.
void registerClearNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
