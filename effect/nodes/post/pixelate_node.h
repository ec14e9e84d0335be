#pragma once
// "pixelate": draws its input at a reduced resolution into an off-screen target and stretches
// that small image over the viewport with nearest sampling, so that the input looks made of large
// square pixels. Amount 1 draws the input untouched; below it the input is drawn into
// trunc(size · amount²) texels (at least 1). With hold on the node keeps showing its last capture
// until one of its own animated properties changes or the target is made anew.
//
// The target follows the size of the viewport, may be multisampled and may have depth and stencil
// buffers for the input's drawing; it is not cleared (the input clears it). The stretch loads the
// projection with glOrtho(0, 1, 0, 1, -1, 1) and leaves it loaded; every other state it touches
// comes back.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/draw_source.h"
#include "effect/nodes/post/blur_requirement.h"
#include "effect/nodes/post/capture_target.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect {

class NodeRegistry;

struct PixelateNodeSlots {
    enum Inputs : std::uint32_t { drawing };
    enum StaticProps : std::uint32_t { format, samples, depth, stencil };
    enum DynamicProps : std::uint32_t { amount, hold };
};

class PixelateNode
    : public NodeImpl<
          DrawSource, InputTypes<DrawSink>,
          StaticPropTypes<EnumPropImpl<SlotTag<PixelateNodeSlots::format>>,
                          PropFilter<BoundedIntPropImpl<SlotTag<PixelateNodeSlots::samples>>,
                                     Util::Filter::Samples>,
                          BoolPropImpl<SlotTag<PixelateNodeSlots::depth>>,
                          BoolPropImpl<SlotTag<PixelateNodeSlots::stencil>>>,
          DynamicPropTypes<PropFilter<FloatPropImpl<SlotTag<PixelateNodeSlots::amount>>,
                                      Util::Filter::Clamp<0, 1>>,
                           IntPropImpl<SlotTag<PixelateNodeSlots::hold>>>> {
public:
    static constexpr const char* key = "pixelate";
    using Requirement = BlurRequirement;

    // Properties, all unnamed. Static: capture format (GL_SRGB, of 17 colour and luminance
    // formats), sample count (-1, -1 to 32; negative follows the window), depth buffer (true),
    // stencil buffer (true). Dynamic: amount (1, clamped to [0, 1]), hold (0; non-zero holds).
    PixelateNode();
    ~PixelateNode() override;

    const char* label() const override { return key; }
    // Loads "post-direct.mf"; errors propagate.
    void init() override;
    // The target at the viewport's size; an incomplete one throws "fbo: " and the status.
    void createResources() override;
    void releaseResources() override;
    void staticPropChanged(StaticProperty* property) override;
    void render() override;

    const CaptureTarget& target() const { return target_; }
    // The capture size for the target's size and the amount: 1 by 1 without a target.
    std::int32_t captureWidth() const;
    std::int32_t captureHeight() const;

private:
    void createTarget();
    void capture(Node& source);
    void drawCapture();

    std::shared_ptr<Ky::Program> program_;
    CaptureTarget target_;
};

// Registers "pixelate", listed in no category.
void registerPixelateNode(NodeRegistry& registry);

} // namespace Kyed::Effect
