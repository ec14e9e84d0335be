/*
 * Supplies the parts of the blur node template that are particular to drawing an image into a
 * viewport rectangle: property defaults, reading of older records, and the draw itself. The draw
 * settles rectangle, source and texture first, and only then configures the blur passes and runs
 * them.
 */
#include "effect/nodes/post/image_blur_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/post/blur_records.h"

namespace Kyed::Effect {

template <> void BlurNode::initProperties() {
    typedStaticProp<BlurNodeSlots::scaleWithHeight>()->init("", false);
    typedDynamicProp<BlurNodeSlots::interval>()->init("", 1.0f, 1023.0f, 1.0f);
    typedDynamicProp<BlurNodeSlots::left>()->init("", 0.0f);
    typedDynamicProp<BlurNodeSlots::bottom>()->init("", 0.0f);
    typedDynamicProp<BlurNodeSlots::width>()->init("", 1.0f);
    typedDynamicProp<BlurNodeSlots::height>()->init("", 1.0f);
    typedDynamicProp<BlurNodeSlots::sourceOpacity>()->init("", 0.0f);
}

// Reads the consecutive slots from radius to height, which versions 1 and 2 share. Version 2 goes
// on with the source opacity; a version 1 record leaves it at its initial 0, so no unblurred image
// is mixed in.
template <> void BlurNode::readOlderProps(DemoReader& reader, std::uint16_t version) {
    BlurRecords::readDynamic(*this, reader, BlurNodeSlots::radius, BlurNodeSlots::height);
    if (version == 2)
        BlurRecords::readDynamic(*this, reader, BlurNodeSlots::sourceOpacity,
                                 BlurNodeSlots::sourceOpacity);
}

template <> void BlurNode::render() {
    const ViewportFractions fractions{typedDynamicProp<BlurNodeSlots::left>()->value(),
                                      typedDynamicProp<BlurNodeSlots::bottom>()->value(),
                                      typedDynamicProp<BlurNodeSlots::width>()->value(),
                                      typedDynamicProp<BlurNodeSlots::height>()->value()};
    const auto rect = viewportRectangle(glStateCache.viewport, fractions);
    if (!rect)
        return;
    Texture2dSource* source = connected();
    if (source == nullptr)
        return;
    const std::shared_ptr<Ky::Texture> texture = usableTexture(*source);
    if (!texture)
        return;
    const float taps = interval();
    useFormatOf(*texture);
    // The opacity is not an argument of blur, so it must be handed to the passes beforehand.
    passes_.setSourceOpacity(typedDynamicProp<BlurNodeSlots::sourceOpacity>()->value());
    passes_.blur(texture->id(), *rect, radius(), taps);
}

void registerBlurNodes(NodeRegistry& registry) {
    // Only the Gaussian kernel has an older key; that of the box kernel is null.
    registerOlderNodeKeys<GaussianBlurNode>(registry);
    registerNodeKeys<BoxBlurNode, GaussianBlurNode>(registry);
}

} // namespace Kyed::Effect
