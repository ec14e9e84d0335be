#pragma once
// The focal blur nodes: draw the texture of a 2D texture source over the whole viewport, blurred
// with a Gaussian ("blur.focus.gauss") or a box kernel ("blur.focus.box") everywhere but around a
// focus point, where a disc stays sharp (a depth-of-field look without depth). With a radius of 0
// a source that renders into a frame buffer of its own draws its content itself; another source's
// texture is drawn unblurred. With the alpha flag the result is blended over the frame by its
// alpha.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/post/texture2d_blur_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct FocalBlurNodeSlots : Texture2dBlurSlots {
    enum DynamicProps : std::uint32_t { focusCentre = sharedDynamicCount, focusRadius };
};

// Properties, all unnamed. Static: alpha (false), tile size (512, 16 to 2048), scale the interval
// with the viewport height / 1080 (true). Dynamic: radius in taps (0, 0 to 16), interval in window
// pixels (1, 1 to 1023), the focus point as fractions of the viewport from its lower left corner
// ((0.5, 0.5)), the radius of the sharp disc as a fraction of the viewport height (0.25; a
// negative one counts as its absolute value). Records of version 1 lack static property 2;
// version 0 has one more bool after the alpha flag. init pushes the focal mode, the alpha flag and
// the tile size into the blur passes and acquires their shader set.
using FocalBlurNode =
    Texture2dBlurNode<FocalBlurNodeSlots, 2, StaticPropTypes<>,
                      DynamicPropTypes<VectorPropImpl<SlotTag<FocalBlurNodeSlots::focusCentre>, 2>,
                                       FloatPropImpl<SlotTag<FocalBlurNodeSlots::focusRadius>>>>;

// The members of this kind's own (focal_blur_nodes.cpp).
template <> void FocalBlurNode::initProperties();
template <> void FocalBlurNode::readOlderProps(DemoReader& reader, std::uint16_t version);
template <> void FocalBlurNode::init();
template <> void FocalBlurNode::render();

inline constexpr BlurKernelNames focalGaussianBlurNames{"blur.focus.gauss", "focus.gauss", nullptr,
                                                        Util::gaussianWeight};
inline constexpr BlurKernelNames focalBoxBlurNames{"blur.focus.box", "focus.box", nullptr,
                                                   Util::boxWeight};

using FocalGaussianBlurNode = BlurKernelNode<FocalBlurNode, focalGaussianBlurNames>;
using FocalBoxBlurNode = BlurKernelNode<FocalBlurNode, focalBoxBlurNames>;

// Registers "blur.focus.gauss" and "blur.focus.box", in that order, with the checking creator;
// neither is listed in a category.
void registerFocalBlurNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
