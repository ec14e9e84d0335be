/*
 * Renders depth maps from a lamp's viewpoint and lights the input scene with them. drawLit is the
 * centre: it claims a light slot, settles the shadow descriptor, evaluates the lamp, renders the
 * shadow map when one is due, then fills the light for the current pass and draws the input.
 * renderShadowMap draws that same input as the lamp sees it, with matrices from aimLight, which
 * leaves lightMatrix_ behind for the colour passes to combine with their model-view. The maps sit
 * in light_ and their frame buffers in the node, and makeMaps replaces them together.
 */
#include "effect/kym/nodes/kym_shadow_map_light_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/read_each_prop.h"
#include "effect/core/scene/depth_map_pass.h"
#include "effect/core/scene/light_frames.h"
#include "effect/core/util/depth_target.h"
#include "effect/core/util/map_previews.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

namespace {

using Desc = ShaderBank::LightDesc;

// The scene state's current lamp while alive, put back when it goes.
class CurrentLamp {
public:
    CurrentLamp(SceneState& state, const Kym::Lamp* lamp)
        : state_(state), saved_(state.currentLamp) {
        state.currentLamp = lamp;
    }
    ~CurrentLamp() { state_.currentLamp = saved_; }
    // A copy would put the saved lamp back a second time, at a moment of its own.
    CurrentLamp(const CurrentLamp&) = delete;
    CurrentLamp& operator=(const CurrentLamp&) = delete;

private:
    SceneState& state_;
    const Kym::Lamp* saved_;
};

// A depth map of size's power of two with its frame buffer, cleared; neither when making them
// throws.
void makeDepthMap(std::int32_t size, std::shared_ptr<Ky::Texture>& map,
                  std::shared_ptr<Ky::FrameBuffer>& frameBuffer) {
    try {
        Util::createDepthTexture(size, map, frameBuffer);
    } catch (...) {
        // The references are the caller's own pointers and hasMap wants both halves, so neither
        // may be left set when the exception goes on.
        frameBuffer.reset();
        map.reset();
        throw;
    }
    // Gives the map defined contents, since a lit draw can sample it before a depth pass has
    // written to it, for instance when aimLight refuses the first one.
    clearDepthMap(frameBuffer->id());
}

} // namespace

KymShadowMapLightNode::KymShadowMapLightNode() {
    typedStaticProp<KymShadowMapLightNodeSlots::mapSize>()->init("", 1, 2147483647, 512);
    typedStaticProp<KymShadowMapLightNodeSlots::polygonOffsetFactor>()->init("", 2.5f);
    typedStaticProp<KymShadowMapLightNodeSlots::depthBlur>()->init("", 0, 3, 0);
    typedStaticProp<KymShadowMapLightNodeSlots::secondMap>()->init("", false);
    typedDynamicProp<KymShadowMapLightNodeSlots::left>()->init("", -10.0f);
    typedDynamicProp<KymShadowMapLightNodeSlots::right>()->init("", 10.0f);
    typedDynamicProp<KymShadowMapLightNodeSlots::bottom>()->init("", -10.0f);
    typedDynamicProp<KymShadowMapLightNodeSlots::top>()->init("", 10.0f);
    typedDynamicProp<KymShadowMapLightNodeSlots::nearPlane>()->init("", 0.5f);
    typedDynamicProp<KymShadowMapLightNodeSlots::farPlane>()->init("", 100.0f);
}

void KymShadowMapLightNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        KymLampNode::readProps(reader, version);
        return;
    }
    // 2 and 5 are the versions in which the layers and ownRange joined the record. A version 3
    // record goes on with mapSize, polygonOffsetFactor, depthBlur, secondMap, time, three colour
    // numbers and the values from energy to farPlane.
    readOlderStart(reader, version, 2, 5);
    if (version == 0) {
        // The locals take up the dropped values so that the reader stands at secondMap afterwards.
        // polygonOffsetFactor is not in this record and keeps its 2.5.
        DynamicName<BoolPropBase> firstFlag, secondFlag;
        BoundedIntProp count;
        readEachProp(reader, {&firstFlag, &secondFlag,
                              typedStaticProp<KymShadowMapLightNodeSlots::mapSize>(), &count});
    } else {
        readEachProp(reader, {typedStaticProp<KymShadowMapLightNodeSlots::mapSize>(),
                              typedStaticProp<KymShadowMapLightNodeSlots::polygonOffsetFactor>()});
        if (version >= 3)
            readEachProp(reader, {typedStaticProp<KymShadowMapLightNodeSlots::depthBlur>()});
    }
    readEachProp(reader, {typedStaticProp<KymShadowMapLightNodeSlots::secondMap>(),
                          typedDynamicProp<KymShadowMapLightNodeSlots::time>()});
    if (version >= 4)
        readEachProp(reader, {typedDynamicProp<KymShadowMapLightNodeSlots::color>()});
    else
        Kym::readLegacyLampColor(reader, *typedDynamicProp<KymShadowMapLightNodeSlots::color>());
    // Relies on the slots from energy to farPlane being numbered without gaps and in stored order.
    for (std::uint32_t i = KymShadowMapLightNodeSlots::energy;
         i <= KymShadowMapLightNodeSlots::farPlane; ++i)
        readEachProp(reader, {dynamicProp(i)});
}

std::int32_t KymShadowMapLightNode::createBlock(std::uint32_t storedIndex, std::uint16_t version,
                                                std::unique_ptr<TimeBlock>& block) {
    // 4 is also the version from which readProps takes the colour as one property; the blocks and
    // the values have to agree on it.
    return createLampBlock(storedIndex, version, 4, block);
}

void KymShadowMapLightNode::createResources() {
    makeMaps();
}

void KymShadowMapLightNode::releaseResources() {
    frameBuffer_.reset();
    secondFrameBuffer_.reset();
    light_.mapSlot().reset();
    light_.secondMapSlot().reset();
}

void KymShadowMapLightNode::makeMaps() {
    const std::int32_t size = typedStaticProp<KymShadowMapLightNodeSlots::mapSize>()->value();
    makeDepthMap(size, light_.mapSlot(), frameBuffer_);
    if (typedStaticProp<KymShadowMapLightNodeSlots::secondMap>()->value()) {
        makeDepthMap(size, light_.secondMapSlot(), secondFrameBuffer_);
    } else {
        // Also reached when secondMap has just been turned off, where the earlier pair would
        // otherwise stay allocated.
        secondFrameBuffer_.reset();
        light_.secondMapSlot().reset();
    }
}

void KymShadowMapLightNode::staticPropChanged(StaticProperty* property) {
    if (property == nullptr || property == &file() || property == &layers() ||
        property == &lampIndex()) {
        reload(property != nullptr);
        return;
    }
    // Without resources a new size simply waits for createResources. polygonOffsetFactor and
    // depthBlur have no branch because drawing reads them afresh.
    if ((property == typedStaticProp<KymShadowMapLightNodeSlots::mapSize>() ||
         property == typedStaticProp<KymShadowMapLightNodeSlots::secondMap>()) &&
        hasResources())
        makeMaps();
}

void KymShadowMapLightNode::render() {
    Util::drawDepthTexture(light_.map());
}

bool KymShadowMapLightNode::hasMap() const {
    // Asks about the main map alone; renderShadowMap tests for the second one itself.
    return light_.map() && light_.map()->id() != 0 && frameBuffer_ && frameBuffer_->id() != 0;
}

void KymShadowMapLightNode::drawLit(SceneState& state, bool lit) {
    SceneSource* input = scene();
    if (input == nullptr)
        return;
    if (!lit || !lamp_.bound()) {
        input->drawScene(state);
        return;
    }
    const std::int32_t slot = acquireLightSlot(state);
    // With no slot free the scene is still drawn, just without this light.
    if (slot < 0) {
        input->drawScene(state);
        return;
    }
    const Kym::LampLight light = Kym::lampLight(lamp_.record()->type);
    const bool shadowed =
        light.castsShadow() && (hasMap() || (state.mode & SceneState::InitPass) != 0);
    const auto blur = static_cast<std::uint8_t>(
        typedStaticProp<KymShadowMapLightNodeSlots::depthBlur>()->value());
    // With depthBlur 2 and no map yet, a preparation pass gets a descriptor with Shadow and blur
    // 2, while a colour pass gets 0 for both.
    const Desc descriptor{light.descriptorType, std::uint8_t(shadowed ? Desc::Shadow : 0),
                          std::uint8_t(shadowed ? blur : 0)};
    // Comes before the shadow map because aimLight reads the lamp's location and rotation.
    evaluateLamp();
    light_.setDepthBlur(blur);
    const LightSlotGuard placed(state, slot, light_, descriptor);
    // The map needs the mode to be exactly NormalPass, while the shadow matrix below needs just
    // that bit. The evaluated flag is set even if renderShadowMap gave up, so a later pass of the
    // frame does not try again.
    if (shadowed && state.mode == SceneState::NormalPass && !isEvaluated()) {
        renderShadowMap(state, light, *input);
        setEvaluated(true);
    }
    // renderShadowMap has called fill under the lamp's own pass, so the light is filled again for
    // the pass being drawn.
    fill(state);
    if (shadowed && (state.mode & SceneState::NormalPass) != 0)
        light_.setShadowMatrix(eyeToLight(lightMatrix_, state.modelview));
    input->drawScene(state);
}

void KymShadowMapLightNode::renderShadowMap(SceneState& state, const Kym::LampLight& light,
                                            SceneSource& input) {
    if (!hasMap())
        return;
    Matrix4 projection;
    Matrix4 view;
    if (!aimLight(light, projection, view))
        return;
    // Frame buffer 0 is a placeholder, replaced before either pass begins.
    DepthMapPassSettings settings{
        0,
        light_.map()->width(),
        light_.map()->height(),
        typedStaticProp<KymShadowMapLightNodeSlots::polygonOffsetFactor>()->value(),
        light.directional(),
        false};
    if (typedStaticProp<KymShadowMapLightNodeSlots::secondMap>()->value() && secondFrameBuffer_ &&
        light_.secondMap()) {
        settings.frameBuffer = secondFrameBuffer_->id();
        // This block's end closes the pass and puts the previous lamp back. Both must happen
        // before the main map starts, or the passes would nest and the main map would be drawn
        // with the lamp still current.
        const DepthMapPass pass(state, settings, projection, view);
        const CurrentLamp current(state, lamp_.record());
        fill(state);
        input.drawScene(state);
    }
    settings.frameBuffer = frameBuffer_->id();
    const DepthMapPass pass(state, settings, projection, view);
    fill(state);
    input.drawScene(state);
}

bool KymShadowMapLightNode::aimLight(const Kym::LampLight& light, Matrix4& projection,
                                     Matrix4& view) {
    const float nearPlane = dynamicValue<KymShadowMapLightNodeSlots::nearPlane>();
    const float farPlane = dynamicValue<KymShadowMapLightNodeSlots::farPlane>();
    if (light.directional()) {
        // With the default box, a point 5 to the right of the light's axis lands at clip x 2 * 5 /
        // 20 = 0.5.
        projection =
            orthoMatrix(dynamicValue<KymShadowMapLightNodeSlots::left>(),
                        dynamicValue<KymShadowMapLightNodeSlots::right>(),
                        dynamicValue<KymShadowMapLightNodeSlots::bottom>(),
                        dynamicValue<KymShadowMapLightNodeSlots::top>(), nearPlane, farPlane);
        view = rigidInverse(eulerRotationMatrix(lamp_.rotation()));
    } else {
        // The cut-off is measured from the axis and the projection takes the full opening, so 30
        // gives 60. The aspect is 1 because the map is made from a single size.
        projection = perspectiveMatrix(2 * dynamicValue<KymShadowMapLightNodeSlots::cutoffAngle>(),
                                       1, nearPlane, farPlane);
        // The scale is fixed at 1 because a rigid inverse holds for rotation and translation only;
        // the lamp object's own scale would spoil the view.
        view = rigidInverse(objectMatrix(lamp_.location(), lamp_.rotation(), {1, 1, 1}));
    }
    // A perspective map's lookups divide and bias in the scene programs: its light matrix ends in
    // the light's clip space; an orthographic one's ends in map space.
    Matrix4 lightMatrix = product(projection, view);
    if (light.directional())
        lightMatrix = product(depthBiasMatrix, lightMatrix);
    if (!allFinite(projection) || !allFinite(view) || !allFinite(lightMatrix))
        return false;
    lightMatrix_ = lightMatrix;
    return true;
}

void registerKymShadowMapLightNode(NodeRegistry& registry) {
    registerNodeClasses<KymShadowMapLightNode>(registry);
    listInEmptyCategory<KymShadowMapLightNode>(registry);
}

} // namespace Kyed::Effect
