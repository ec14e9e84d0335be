#pragma once
// The image blur nodes: draw the texture of a 2D texture source, stretched over a rectangle of
// the viewport (the whole viewport by default) and blurred with a Gaussian ("blur.gauss", older
// key "blur") or a box kernel ("blur.box"), into the bound frame buffer. With a radius of 0 the
// image is drawn unblurred. With the alpha flag the blur keeps the alpha channel and the result is
// blended over the frame by its alpha; otherwise the caller's blend state applies.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/post/texture2d_blur_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct BlurNodeSlots : Texture2dBlurSlots {
    enum DynamicProps : std::uint32_t {
        left = sharedDynamicCount,
        bottom,
        width,
        height,
        sourceOpacity
    };
};

// Properties, all unnamed. Static: alpha (false), tile size (512, 16 to 2048), scale the interval
// with the viewport height / 1080 (false). Dynamic: radius in taps (0, 0 to 16), interval in
// window pixels (1, 1 to 1023), the rectangle's left, bottom, width and height as fractions of the
// viewport (0, 0, 1, 1), and the source opacity, the share of the unblurred image (0, clamped to
// [0, 1] where used; NaN counts as 0). Records of version 2 lack static property 2, of version 1
// also the source opacity; version 0 has one more bool after the alpha flag. init pushes the alpha
// flag and the tile size into the blur passes and acquires their shader set; render draws nothing
// without a rectangle (see viewportRectangle), a source or a texture with a GL name.
using BlurNode = Texture2dBlurNode<
    BlurNodeSlots, 3, StaticPropTypes<>,
    DynamicPropTypes<
        FloatPropImpl<SlotTag<BlurNodeSlots::left>>, FloatPropImpl<SlotTag<BlurNodeSlots::bottom>>,
        FloatPropImpl<SlotTag<BlurNodeSlots::width>>, FloatPropImpl<SlotTag<BlurNodeSlots::height>>,
        FloatPropImpl<SlotTag<BlurNodeSlots::sourceOpacity>>>>;

// The members of this kind's own (image_blur_nodes.cpp).
template <> void BlurNode::initProperties();
template <> void BlurNode::readOlderProps(DemoReader& reader, std::uint16_t version);
template <> void BlurNode::render();

inline constexpr BlurKernelNames gaussianBlurNames{"blur.gauss", "blur.gauss", "blur",
                                                   Util::gaussianWeight};
inline constexpr BlurKernelNames boxBlurNames{"blur.box", "blur.box", nullptr, Util::boxWeight};

using GaussianBlurNode = BlurKernelNode<BlurNode, gaussianBlurNames>;
using BoxBlurNode = BlurKernelNode<BlurNode, boxBlurNames>;

// Registers "blur" (the Gaussian node), "blur.box" and "blur.gauss", in that order, each with the
// checking creator; none is listed in a category.
void registerBlurNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
