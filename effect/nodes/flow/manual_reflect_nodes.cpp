/*
 * Draws a scene together with its reflection in the plane through three animatable points. Both
 * drawScene methods first ask mirrorDue, which also supplies the mirror matrix; when it says yes,
 * the scene is drawn inside a MirroredPass and then once more normally. The order matters, since
 * the normal drawing goes over the mirrored image. In the blurring node, the texture returned by
 * drawMirrored decides whether a blur comes in between.
 */
#include "effect/nodes/flow/manual_reflect_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/blur/blur_kernel.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/mirrored_pass.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/reflection_matrix.h"
#include "effect/nodes/flow/first_source.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

Kyen::Vec3 vec3(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

// Whether the node's mirror is due in this state; when it is, reflection holds its matrix.
template <class NodeType>
bool mirrorDue(NodeType& node, const SceneState& state, float reflection[16]) {
    // Checked first, so a pass that allows no mirror reads no points and leaves reflection unset;
    // callers may use the matrix only after true.
    if (!reflectionAllowed(state))
        return false;
    const std::array<VectorPropBase<3>*, 3> points = node.points();
    return Util::visibleReflectionMatrix(vec3(points[0]->value()), vec3(points[1]->value()),
                                         vec3(points[2]->value()), state.modelview, reflection);
}

template <class NodeType> void initPoints(NodeType& node) {
    const std::array<VectorPropBase<3>*, 3> points = node.points();
    // The edges from the first point, (1, 0, 0) and (0, 1, 0), have the cross product (0, 0, 1);
    // swapping the last two points would turn the mirror towards -z.
    points[0]->init("", {0.0f, 0.0f, 0.0f});
    points[1]->init("", {1.0f, 0.0f, 0.0f});
    points[2]->init("", {0.0f, 1.0f, 0.0f});
}

} // namespace

ManualReflectNode::ManualReflectNode() {
    typedInput<ManualReflectNodeSlots::scene>()->configure("", 1, 1, 1);
    initPoints(*this);
}

void ManualReflectNode::drawScene(SceneState& state) {
    SceneSource* scene = firstSource(*typedInput<ManualReflectNodeSlots::scene>());
    if (scene == nullptr)
        return;
    float reflection[16];
    if (mirrorDue(*this, state, reflection)) {
        MirroredPass mirrored(state, reflection);
        scene->drawScene(state);
        // Only the colours of the mirrored drawing are kept: its depths could hide parts of the
        // normal scene drawn next.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    scene->drawScene(state);
}

ManualReflectBlurNode::ManualReflectBlurNode()
    : blur_(Util::gaussianWeight, 256, GL_SRGB, false, false, false) {
    typedInput<ManualReflectNodeSlots::scene>()->configure("", 1, 1, 1);
    scaleLength().init("", true);
    initPoints(*this);
    radius().init("", 0.0f);
    length().init("", 1.0f);
    direction().init("", 90.0f);
}

void ManualReflectBlurNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= 1) {
        NodeImpl::readProps(reader, version);
        return;
    }
    // Properties are read in index order, which makes that order part of the version 0 format.
    for (std::uint32_t i = 0; i < dynamicPropCount(); ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void ManualReflectBlurNode::init() {
    blur_.selectShaders();
}

std::array<float, 2> ManualReflectBlurNode::blurStep(std::int32_t viewportHeight) {
    float pixels = length().value();
    // With scaling on, a length of 2 at viewport height 540 becomes 1 pixel, which direction 90
    // turns into a step of about (0, 1).
    if (scaleLength().value())
        pixels *= static_cast<float>(viewportHeight) / 1080.0f;
    const float angle = direction().value() * 0.01745329f;
    return {pixels * std::cos(angle), pixels * std::sin(angle)};
}

std::shared_ptr<Ky::Texture> ManualReflectBlurNode::drawMirrored(SceneFboSource& scene,
                                                                 SceneState& state,
                                                                 const float reflection[16]) {
    // Ends when this method returns, after the result is made, so the blur and the normal drawing
    // in drawScene run outside the mirrored pass.
    MirroredPass mirrored(state, reflection);
    if (radius().value() > 0)
        return scene.fbo(state);
    scene.renderInto(state);
    glClear(GL_DEPTH_BUFFER_BIT);
    return nullptr;
}

void ManualReflectBlurNode::drawScene(SceneState& state) {
    SceneFboSource* scene = firstSource(*typedInput<ManualReflectNodeSlots::scene>());
    if (scene == nullptr)
        return;
    float reflection[16];
    if (!mirrorDue(*this, state, reflection)) {
        // A pass that allows no mirror, such as another mirror's reflection, still gets the plain
        // scene.
        scene->renderInto(state);
        return;
    }
    const std::shared_ptr<Ky::Texture> texture = drawMirrored(*scene, state, reflection);
    // No texture is normal at radius 0, where drawMirrored has already drawn the reflection; a
    // texture with id 0 skips the blur too.
    if (texture && texture->id() != 0) {
        const GlStateCache::Box& viewport = glStateCache.viewport;
        const std::array<float, 2> step = blurStep(viewport.height);
        blur_.blurDirectional(texture->id(),
                              {viewport.x, viewport.y, viewport.width, viewport.height},
                              radius().value(), step.data());
    }
    scene->renderInto(state);
}

void registerManualReflectNode(NodeRegistry& registry) {
    registerNodeClasses<ManualReflectNode>(registry);
}

void registerManualReflectBlurNode(NodeRegistry& registry) {
    registerNodeClasses<ManualReflectBlurNode>(registry);
}

} // namespace Kyed::Effect
