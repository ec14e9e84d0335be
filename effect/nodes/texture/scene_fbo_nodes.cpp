/*
 * Draws a scene into a texture on request, with the state the caller passes in. Both fbo methods
 * first decide whether the request may draw; if not, they hand out what is there. Otherwise the
 * draw input and the scene are drawn with the target bound, and only then is the node marked
 * evaluated and its change flag cleared, so a draw that throws does not count as done.
 * SceneFboNode keeps its own target in step with the viewport, while SceneFboWrapNode takes frame
 * buffer, size and format from its first input at each request.
 */
#include "effect/nodes/texture/scene_fbo_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

bool isColourPass(const SceneState& state) {
    return (state.mode & SceneState::NormalPass) != 0;
}

// The source of an input's one sink, or null.
template <class SinkType> auto* onlySource(InputImpl<SinkType>& input) {
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

Node* onlySource(InputImpl<DrawSink>& input) {
    return input.sinkCount() > 0 ? input.typedSink(0).source() : nullptr;
}

// The draw input's drawing, then the scene with the state.
void drawBackgroundAndScene(Node* background, SceneSource& scene, SceneState& state) {
    // Must come before the scene, as a clear would wipe it. Without a draw input nothing clears
    // the target, and the scene is drawn over the earlier content.
    if (background != nullptr)
        background->render();
    scene.drawScene(state);
}

} // namespace

std::int32_t scaledTargetSide(std::int32_t viewportSide, float scale) {
    constexpr float largest = 1073741824.0f; // 2^30
    const float side = float(viewportSide) * scale;
    // Written as a negation so that NaN, which fails every comparison, also gives 1. A side of
    // 1023 at scale 0.5 gives 511.5 and becomes 511; a side of 1 gives 0.5 and becomes 1.
    if (!(side >= 1))
        return 1;
    // The limit is applied before the conversion, because converting a float beyond the int32
    // range is undefined.
    return side >= largest ? std::int32_t(largest) : std::int32_t(side);
}

// ---- SceneFboNode ----

SceneFboNode::SceneFboNode() {
    using Slots = SceneFboNodeSlots;
    typedInput<Slots::scene>()->configure("", 1, 1, 1);
    typedInput<Slots::draw>()->configure("", 1, 1, 1);
    typedStaticProp<Slots::scale>()->init("", 1);
    typedStaticProp<Slots::depthBuffer>()->init("", true);
    typedStaticProp<Slots::stencilBuffer>()->init("", true);
    typedDynamicProp<Slots::freeze>()->init("", 0);
}

void SceneFboNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        NodeImpl::readProps(reader, version);
        return;
    }
    using Slots = SceneFboNodeSlots;
    // The list is the order of the values in the older record, so it must not be rearranged or
    // extended.
    readEachProp(reader,
                 {typedStaticProp<Slots::format>(), typedStaticProp<Slots::samples>(),
                  typedStaticProp<Slots::depthBuffer>(), typedStaticProp<Slots::stencilBuffer>(),
                  typedStaticProp<Slots::minFilter>(), typedStaticProp<Slots::magFilter>(),
                  typedStaticProp<Slots::wrapS>(), typedStaticProp<Slots::wrapT>(),
                  typedDynamicProp<Slots::freeze>()});
}

void SceneFboNode::createResources() {
    createTarget();
}

void SceneFboNode::releaseResources() {
    target_.release();
}

void SceneFboNode::staticPropChanged(StaticProperty*) {
    if (hasResources())
        createTarget();
}

std::shared_ptr<Ky::Texture> SceneFboNode::fbo(SceneState& state) {
    // rendering() catches a scene that asks for this same texture while it is being drawn, when
    // the evaluated flag is not yet set. A frozen node returns here before its size is compared,
    // so it keeps its old size until a property changes.
    if (target_.rendering() || !isColourPass(state) || !hasResources() || isEvaluated() ||
        (typedDynamicProp<SceneFboNodeSlots::freeze>()->value() != 0 && !propsChanged()))
        return target_.texture();
    // False as well when an earlier attempt at this same size failed; nothing is retried then.
    if (!target_.followSize(targetWidth(), targetHeight(), [this] { createTarget(); }))
        return {};
    // Without a scene both flags stay as they are, so a later request can still draw.
    if (SceneSource* scene = sceneSource()) {
        Node* background = onlySource(*typedInput<SceneFboNodeSlots::draw>());
        target_.render([&] { drawBackgroundAndScene(background, *scene, state); });
        setEvaluated(true);
        setPropsChanged(false);
    }
    return target_.texture();
}

// Unlike fbo, this checks neither pass, freeze nor evaluated flag, and leaves the draw input out.
void SceneFboNode::renderInto(SceneState& state) {
    if (SceneSource* scene = sceneSource())
        scene->drawScene(state);
}

std::int32_t SceneFboNode::targetWidth() const {
    return scaledTargetSide(glStateCache.viewport.width,
                            typedStaticProp<SceneFboNodeSlots::scale>()->value());
}

std::int32_t SceneFboNode::targetHeight() const {
    return scaledTargetSide(glStateCache.viewport.height,
                            typedStaticProp<SceneFboNodeSlots::scale>()->value());
}

void SceneFboNode::createTarget() {
    target_.release();
    // The new texture has no picture yet; the flag lets even a frozen node draw into it once.
    setPropsChanged(true);
    RenderTargetSettings settings = targetSettingsOf(*this, targetPropSlots<SceneFboNodeSlots>());
    settings.width = targetWidth();
    settings.height = targetHeight();
    target_.create(settings);
}

SceneSource* SceneFboNode::sceneSource() {
    return onlySource(*typedInput<SceneFboNodeSlots::scene>());
}

// ---- SceneFboWrapNode ----

SceneFboWrapNode::SceneFboWrapNode() {
    using Slots = SceneFboWrapNodeSlots;
    typedInput<Slots::frameBuffer>()->configure("", 1, 1, 1);
    typedInput<Slots::scene>()->configure("", 1, 1, 1);
    typedInput<Slots::draw>()->configure("", 1, 1, 1);
    typedDynamicProp<Slots::freeze>()->init("", 0);
}

std::shared_ptr<Ky::Texture> SceneFboWrapNode::fbo(SceneState& state) {
    using Slots = SceneFboWrapNodeSlots;
    auto& wrappedInput = *typedInput<Slots::frameBuffer>();
    Texture2dSource* wrapped =
        wrappedInput.sinkCount() > 0 ? wrappedInput.typedSink(0).kindSource() : nullptr;
    const std::shared_ptr<Ky::FrameBuffer> frameBuffer =
        wrapped != nullptr ? wrapped->frameBuffer() : nullptr;
    if (!frameBuffer || frameBuffer->id() == 0)
        return {};
    // Empty when a render buffer sits at the colour point, which the check below turns into an
    // empty result.
    std::shared_ptr<Ky::Texture> texture = frameBuffer->attachment(0).texture;
    SceneSource* scene = sceneSource();
    if (rendering_ || !isColourPass(state) || isEvaluated() || !texture || texture->id() == 0 ||
        (typedDynamicProp<Slots::freeze>()->value() != 0 && !propsChanged()) || scene == nullptr)
        return texture;
    {
        // Set for the length of the drawing, so that a request coming back through the scene or
        // draw input gets the texture instead of recursing.
        FlagScope rendering(rendering_);
        TargetOutput output(frameBuffer->id(), texture->internalFormat());
        TargetViewport area(texture->width(), texture->height());
        drawBackgroundAndScene(onlySource(*typedInput<Slots::draw>()), *scene, state);
    }
    setEvaluated(true);
    setPropsChanged(false);
    return texture;
}

void SceneFboWrapNode::renderInto(SceneState& state) {
    if (SceneSource* scene = sceneSource())
        scene->drawScene(state);
}

SceneSource* SceneFboWrapNode::sceneSource() {
    return onlySource(*typedInput<SceneFboWrapNodeSlots::scene>());
}

void registerSceneFboNode(NodeRegistry& registry) {
    registerNodeClass<SceneFboNode>(registry);
}

void registerSceneFboWrapNode(NodeRegistry& registry) {
    registerNodeClass<SceneFboWrapNode>(registry);
}

} // namespace Kyed::Effect
