#pragma once
// The full-screen blur nodes: draw the texture of a 2D texture source blurred over the whole
// viewport with a Gaussian ("blur.full.gauss", older key "blur.full") or a box kernel
// ("blur.full.box", older key "blur.box.full"), mixed with the unblurred image by the source
// opacity and blended over the frame by a custom blend when asked. When the source renders into a
// frame buffer of its own and the result would be the unblurred image (radius 0, or source opacity
// 1), the source draws its content itself and no texture is read.
//
// Blending of the result: with the alpha flag (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), whatever the
// custom blend says; else with the custom blend its function and equation; else the caller's
// blend state. The blend enable and equation are restored, the blend function stays as set.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/post/texture2d_blur_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct FullBlurNodeSlots : Texture2dBlurSlots {
    enum StaticProps : std::uint32_t {
        customBlend = sharedStaticCount,
        blendSource,
        blendDestination,
        blendEquation
    };
    enum DynamicProps : std::uint32_t { sourceOpacity = sharedDynamicCount };
};

// Properties, all unnamed. Static: alpha (false), tile size (512, 16 to 2048), scale the interval
// with the viewport height / 1080 (true), custom blend (false), its source and destination
// factors (GL_ONE, GL_ONE; blendFactorChoices) and equation (GL_FUNC_ADD; blendEquationChoices).
// Dynamic: radius in taps (0, 0 to 16), interval in window pixels (1, -1 to 1023; a negative
// value v means (-v / 2) x the viewport height, after the scaling), source opacity (0, clamped to
// [0, 1] where used). Records of version 3 lack the custom blend, of version 2 also the scaling
// flag, of version 1 also the source opacity; version 0 has one more bool after the alpha flag.
// init pushes the flags, the tile size and the custom blend into the blur passes and acquires
// their shader set.
using FullBlurNode =
    Texture2dBlurNode<FullBlurNodeSlots, 4,
                      StaticPropTypes<BoolPropImpl<SlotTag<FullBlurNodeSlots::customBlend>>,
                                      EnumPropImpl<SlotTag<FullBlurNodeSlots::blendSource>>,
                                      EnumPropImpl<SlotTag<FullBlurNodeSlots::blendDestination>>,
                                      EnumPropImpl<SlotTag<FullBlurNodeSlots::blendEquation>>>,
                      DynamicPropTypes<FloatPropImpl<SlotTag<FullBlurNodeSlots::sourceOpacity>>>>;

// The members of this kind's own (full_blur_nodes.cpp).
template <> void FullBlurNode::initProperties();
template <> void FullBlurNode::readOlderProps(DemoReader& reader, std::uint16_t version);
template <> void FullBlurNode::init();
template <> void FullBlurNode::staticPropChanged(StaticProperty* property);
template <> void FullBlurNode::render();

inline constexpr BlurKernelNames fullGaussianBlurNames{"blur.full.gauss", "blur.gauss",
                                                       "blur.full", Util::gaussianWeight};
inline constexpr BlurKernelNames fullBoxBlurNames{"blur.full.box", "blur.box", "blur.box.full",
                                                  Util::boxWeight};

using FullGaussianBlurNode = BlurKernelNode<FullBlurNode, fullGaussianBlurNames>;
using FullBoxBlurNode = BlurKernelNode<FullBlurNode, fullBoxBlurNames>;

// Registers "blur.full", "blur.box.full", "blur.full.gauss" and "blur.full.box", in that order,
// each with the checking creator; none is listed in a category.
void registerFullBlurNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
