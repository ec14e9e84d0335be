/*
 * Supplies the focal variant's own parts of the shared 2D blur node: property defaults, reading of
 * older records, setup and drawing. Setup puts the blur passes into focal mode before their
 * shaders are selected, and each draw then passes them the texture, the viewport and the sharp
 * spot.
 */
#include "effect/nodes/post/focal_blur_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/post/blur_records.h"

namespace Kyed::Effect {

template <> void FocalBlurNode::initProperties() {
    typedStaticProp<FocalBlurNodeSlots::scaleWithHeight>()->init("", true);
    typedDynamicProp<FocalBlurNodeSlots::interval>()->init("", 1.0f, 1023.0f, 1.0f);
    typedDynamicProp<FocalBlurNodeSlots::focusCentre>()->init("", 0.5f);
    typedDynamicProp<FocalBlurNodeSlots::focusRadius>()->init("", 0.25f);
}

template <> void FocalBlurNode::readOlderProps(DemoReader& reader, std::uint16_t /*version*/) {
    // One layout serves every older version here, so the version is not looked at.
    BlurRecords::readDynamic(*this, reader, FocalBlurNodeSlots::radius,
                             FocalBlurNodeSlots::focusRadius);
}

template <> void FocalBlurNode::init() {
    passes_.setFocal(true);
    applyAlphaAndSize();
    passes_.selectShaders();
}

template <> void FocalBlurNode::render() {
    Texture2dSource* source = connected();
    if (source == nullptr)
        return;
    // A source without its own frame buffer goes on to the passes even at radius 0.
    if (!(radius() > 0.0f) && source->hasFrameBuffer()) {
        source->renderContent();
        return;
    }
    const std::shared_ptr<Ky::Texture> texture = usableTexture(*source);
    if (!texture)
        return;
    const GlStateCache::Box& viewport = glStateCache.viewport;
    const float taps = interval();
    useFormatOf(*texture);
    // Worked out at each draw, so the spot follows changes of the viewport and of the two focus
    // properties.
    const FocalSpot spot =
        focalSpot(viewport, typedDynamicProp<FocalBlurNodeSlots::focusCentre>()->value().data(),
                  typedDynamicProp<FocalBlurNodeSlots::focusRadius>()->value());
    const float focus[2] = {spot.x, spot.y};
    passes_.blurFocal(texture->id(), viewportRect(viewport), focus, spot.radius, radius(), taps);
}

void registerFocalBlurNodes(NodeRegistry& registry) {
    registerNodeClasses<FocalGaussianBlurNode, FocalBoxBlurNode>(registry);
}

} // namespace Kyed::Effect
