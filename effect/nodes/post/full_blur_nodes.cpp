/*
 * Fills in the steps that the full-screen blur adds to the node it shares with other blurs. init
 * copies the blend properties into the blur passes and then selects the shaders; staticPropChanged
 * keeps those copies current when a property changes later. render first tries to let the source
 * draw itself, and otherwise fetches the source's texture and hands it to the passes together with
 * the current opacity.
 */
#include "effect/nodes/post/full_blur_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/nodes/post/blend_choices.h"
#include "effect/nodes/post/blur_records.h"

namespace Kyed::Effect {

template <> void FullBlurNode::initProperties() {
    typedStaticProp<FullBlurNodeSlots::scaleWithHeight>()->init("", true);
    typedStaticProp<FullBlurNodeSlots::customBlend>()->init("", false);
    // With these defaults, switching the custom blend on adds the result to the frame: 0.3 drawn
    // over 0.5 gives 0.8.
    typedStaticProp<FullBlurNodeSlots::blendSource>()->init("", blendFactorChoices, GL_ONE);
    typedStaticProp<FullBlurNodeSlots::blendDestination>()->init("", blendFactorChoices, GL_ONE);
    typedStaticProp<FullBlurNodeSlots::blendEquation>()->init("", blendEquationChoices,
                                                              GL_FUNC_ADD);
    typedDynamicProp<FullBlurNodeSlots::interval>()->init("", -1.0f, 1023.0f, 1.0f);
    typedDynamicProp<FullBlurNodeSlots::sourceOpacity>()->init("", 0.0f);
}

template <> void FullBlurNode::readOlderProps(DemoReader& reader, std::uint16_t version) {
    if (version == 3)
        BlurRecords::readStatic(*this, reader, FullBlurNodeSlots::scaleWithHeight,
                                FullBlurNodeSlots::scaleWithHeight);
    // The reads follow the order of the fields in the record, so they must not be swapped.
    BlurRecords::readDynamic(*this, reader, FullBlurNodeSlots::radius, FullBlurNodeSlots::interval);
    if (version >= 2)
        BlurRecords::readDynamic(*this, reader, FullBlurNodeSlots::sourceOpacity,
                                 FullBlurNodeSlots::sourceOpacity);
}

template <> void FullBlurNode::init() {
    applyAlphaAndSize();
    passes_.setCustomBlend(typedStaticProp<FullBlurNodeSlots::customBlend>()->value());
    passes_.setBlendSource(
        std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendSource>()->value()));
    passes_.setBlendDestination(
        std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendDestination>()->value()));
    passes_.setBlendEquation(
        std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendEquation>()->value()));
    passes_.selectShaders();
}

template <> void FullBlurNode::staticPropChanged(StaticProperty* property) {
    alphaOrSizeChanged(property);
    if (property == typedStaticProp<FullBlurNodeSlots::customBlend>())
        passes_.setCustomBlend(typedStaticProp<FullBlurNodeSlots::customBlend>()->value());
    else if (property == typedStaticProp<FullBlurNodeSlots::blendSource>())
        passes_.setBlendSource(
            std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendSource>()->value()));
    else if (property == typedStaticProp<FullBlurNodeSlots::blendDestination>())
        passes_.setBlendDestination(
            std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendDestination>()->value()));
    else if (property == typedStaticProp<FullBlurNodeSlots::blendEquation>())
        passes_.setBlendEquation(
            std::uint32_t(typedStaticProp<FullBlurNodeSlots::blendEquation>()->value()));
}

template <> void FullBlurNode::render() {
    Texture2dSource* source = connected();
    if (source == nullptr)
        return;
    const float opacity = typedDynamicProp<FullBlurNodeSlots::sourceOpacity>()->value();
    // Written as a negated comparison, the radius test also holds for NaN. Radius 5 with opacity 1
    // takes this path, radius 5 with opacity 0.4 does not. A source without a frame buffer goes
    // through the passes even at radius 0.
    if (source->hasFrameBuffer() && (!(radius() > 0.0f) || opacity >= 1.0f)) {
        source->renderContent();
        return;
    }
    const std::shared_ptr<Ky::Texture> texture = usableTexture(*source);
    if (!texture)
        return;
    const float taps = interval();
    useFormatOf(*texture);
    // The opacity is state of the passes, so it has to be set before blur draws with it.
    passes_.setSourceOpacity(opacity);
    const GlStateCache::Box& viewport = glStateCache.viewport;
    passes_.blur(texture->id(), viewportRect(viewport), radius(), taps);
}

void registerFullBlurNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<FullGaussianBlurNode, FullBoxBlurNode>(registry);
}

} // namespace Kyed::Effect
