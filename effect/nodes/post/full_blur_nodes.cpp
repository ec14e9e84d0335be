#include "effect/nodes/post/full_blur_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/post/blend_choices.h"
#include "effect/nodes/post/blur_records.h"

namespace Kyed::Effect {

namespace {
using Slots = FullBlurNodeSlots;
}

template <> void FullBlurNode::initProperties() {
    typedStaticProp<Slots::scaleWithHeight>()->init("", true);
    typedStaticProp<Slots::customBlend>()->init("", false);
    typedStaticProp<Slots::blendSource>()->init("", blendFactorChoices, GL_ONE);
    typedStaticProp<Slots::blendDestination>()->init("", blendFactorChoices, GL_ONE);
    typedStaticProp<Slots::blendEquation>()->init("", blendEquationChoices, GL_FUNC_ADD);
    typedDynamicProp<Slots::interval>()->init("", -1.0f, 1023.0f, 1.0f);
    typedDynamicProp<Slots::sourceOpacity>()->init("", 0.0f);
}

template <> void FullBlurNode::readOlderProps(DemoReader& reader, std::uint16_t version) {
    if (version == 3)
        BlurRecords::readStatic(*this, reader, Slots::scaleWithHeight, Slots::scaleWithHeight);
    BlurRecords::readDynamic(*this, reader, Slots::radius, Slots::interval);
    if (version >= 2)
        BlurRecords::readDynamic(*this, reader, Slots::sourceOpacity, Slots::sourceOpacity);
}

template <> void FullBlurNode::init() {
    applyAlphaAndSize();
    passes_.setCustomBlend(typedStaticProp<Slots::customBlend>()->value());
    passes_.setBlendSource(std::uint32_t(typedStaticProp<Slots::blendSource>()->value()));
    passes_.setBlendDestination(std::uint32_t(typedStaticProp<Slots::blendDestination>()->value()));
    passes_.setBlendEquation(std::uint32_t(typedStaticProp<Slots::blendEquation>()->value()));
    passes_.selectShaders();
}

template <> void FullBlurNode::staticPropChanged(StaticProperty* property) {
    alphaOrSizeChanged(property);
    if (property == typedStaticProp<Slots::customBlend>())
        passes_.setCustomBlend(typedStaticProp<Slots::customBlend>()->value());
    else if (property == typedStaticProp<Slots::blendSource>())
        passes_.setBlendSource(std::uint32_t(typedStaticProp<Slots::blendSource>()->value()));
    else if (property == typedStaticProp<Slots::blendDestination>())
        passes_.setBlendDestination(
            std::uint32_t(typedStaticProp<Slots::blendDestination>()->value()));
    else if (property == typedStaticProp<Slots::blendEquation>())
        passes_.setBlendEquation(std::uint32_t(typedStaticProp<Slots::blendEquation>()->value()));
}

template <> void FullBlurNode::render() {
    Texture2dSource* source = connected();
    if (source == nullptr)
        return;
    const float opacity = typedDynamicProp<Slots::sourceOpacity>()->value();
    if (source->hasFrameBuffer() && (!(radius() > 0.0f) || opacity >= 1.0f)) {
        source->renderContent();
        return;
    }
    const std::shared_ptr<Ky::Texture> texture = usableTexture(*source);
    if (!texture)
        return;
    const float taps = interval();
    useFormatOf(*texture);
    passes_.setSourceOpacity(opacity);
    const GlStateCache::Box& viewport = glStateCache.viewport;
    passes_.blur(texture->id(), viewportRect(viewport), radius(), taps);
}

void registerFullBlurNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<FullGaussianBlurNode, FullBoxBlurNode>(registry);
}

} // namespace Kyed::Effect
