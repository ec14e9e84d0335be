#include "effect/nodes/post/focal_blur_nodes.h"

#include "effect/core/graph/node_registry.h"
#include "effect/nodes/post/blur_records.h"
#include "effect/nodes/post/blur_requirement.h"

namespace Kyed::Effect {

namespace {
using Slots = FocalBlurNodeSlots;
}

FocalBlurNode::FocalBlurNode(Util::BlurWeightFunction weight)
    : FocalBlurNodeBase(std::move(weight)) {
    typedStaticProp<Slots::alpha>()->init("", false);
    typedStaticProp<Slots::tileSize>()->init("", 16, 2048, 512);
    typedStaticProp<Slots::scaleWithHeight>()->init("", true);
    typedDynamicProp<Slots::radius>()->init("", 0.0f, 16.0f, 0.0f);
    typedDynamicProp<Slots::interval>()->init("", 1.0f, 1023.0f, 1.0f);
    typedDynamicProp<Slots::focusCentre>()->init("", 0.5f);
    typedDynamicProp<Slots::focusRadius>()->init("", 0.25f);
}

void FocalBlurNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentVersion) {
        FocalBlurNodeBase::readProps(reader, version);
        return;
    }
    BlurRecords::readHead(*this, reader, version);
    BlurRecords::readDynamic(*this, reader, Slots::radius, Slots::focusRadius);
}

void FocalBlurNode::init() {
    passes_.setFocal(true);
    applyAlphaAndSize();
    passes_.selectShaders();
}

void FocalBlurNode::staticPropChanged(StaticProperty* property) {
    alphaOrSizeChanged(property);
}

void FocalBlurNode::render() {
    Texture2dSource* source = connected();
    if (source == nullptr)
        return;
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
    const FocalSpot spot =
        focalSpot(viewport, typedDynamicProp<Slots::focusCentre>()->value().data(),
                  typedDynamicProp<Slots::focusRadius>()->value());
    const float focus[2] = {spot.x, spot.y};
    passes_.blurFocal(texture->id(), viewportRect(viewport), focus, spot.radius, radius(), taps);
}

void registerFocalBlurNodes(NodeRegistry& registry) {
    registry.registerNode(FocalGaussianBlurNode::key, BlurCreator<FocalGaussianBlurNode>());
    registry.registerNode(FocalBoxBlurNode::key, BlurCreator<FocalBoxBlurNode>());
    registry.addToCategory("", FocalGaussianBlurNode::key);
    registry.addToCategory("", FocalBoxBlurNode::key);
}

} // namespace Kyed::Effect
