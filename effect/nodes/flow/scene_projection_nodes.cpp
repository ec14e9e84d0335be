/*
 * Draws the scene of a node's scene input once per pass, each time with a newly built SceneState
 * whose projection is also loaded into GL. init and render pick the passes through drawInitPass
 * and drawPasses, which call back into the node's draw with each pass mode. draw fills the state,
 * loads the matrices and only then hands the state to the scene. The two sg nodes share one
 * template and differ in projection(), while SceneProjectionNode takes both matrices from its
 * inputs.
 */
#include "effect/nodes/flow/scene_projection_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/signed_modulo.h"
#include "effect/nodes/flow/first_source.h"
#include "effect/nodes/flow/gl_state_scopes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// The passes "project" can store; each is listed without a name.
const EnumChoice passModes[] = {{SceneState::NormalPass, ""},
                                {SceneState::DepthPass, ""},
                                {SceneState::PerspectiveVariancePass, ""},
                                {SceneState::OrthographicVariancePass, ""},
                                {0, nullptr}};

// Reads each property's record in turn, each followed by the stream check.
void readEach(DemoReader& reader, std::initializer_list<StaticProperty*> properties) {
    // The stream is consumed in list order, so a caller has to name the properties in the order
    // their records were stored.
    for (StaticProperty* property : properties) {
        property->read(reader);
        reader.check();
    }
}

// The scene passes of render: the depth pass with colour writes off when asked for or when it is
// the pass itself, then the pass unless it was the depth pass; nothing without a scene.
template <class Draw>
void drawPasses(const SceneSource* scene, bool depthPrePass, std::uint32_t mode, Draw&& draw) {
    // Tested before the scope below is entered, so a node without a scene does not touch the
    // colour writes. The scene is not handed to the callback; draw looks it up itself.
    if (scene == nullptr)
        return;
    // With the flag on, NormalPass gives a depth pass and then a normal pass; DepthPass gives a
    // single depth pass whether the flag is on or off.
    if (depthPrePass || mode == SceneState::DepthPass) {
        // Lives to the end of this block, so the pass after it is drawn outside the scope.
        // Declared outside the braces it would cover that pass too.
        const ColorWritesOff colorWritesOff;
        draw(SceneState::DepthPass);
    }
    if (mode != SceneState::DepthPass)
        draw(mode);
}

// The preparation pass of init, in the default GL state; nothing without a scene.
template <class Draw> void drawInitPass(const SceneSource* scene, Draw&& draw) {
    if (scene == nullptr)
        return;
    // Has to be a named object: an unnamed temporary would be destroyed at the end of its own
    // statement, before the draw.
    const DefaultGlStateScope defaultState;
    draw(SceneState::InitPass);
}

// The state's matrices into GL: the projection, then the model-view when given, leaving the
// model-view selected.
void loadMatrices(const SceneState& state, bool withModelview) {
    // glLoadMatrixf replaces the matrix of the selected mode, so each mode switch has to come
    // before its load.
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadMatrixf(state.projection);
    glStateCache.setMatrixMode(GL_MODELVIEW);
    if (withModelview)
        glLoadMatrixf(state.modelview);
}

// Width over height of the viewport cached by glStateCache.
float viewportAspect() {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    // The casts keep the fraction: 1280 by 720 gives about 1.78, where integer division would give
    // 1.
    return float(viewport.width) / float(viewport.height);
}

} // namespace

template <class... DynamicProps> SgProjectionNodeImpl<DynamicProps...>::SgProjectionNodeImpl() {
    using Slots = SgProjectionNodeSlots;
    this->template typedInput<Slots::matrix>()->configure("", 0, 1, 0);
    this->template typedInput<Slots::scene>()->configure("", 1, 1, 1);
    depthPrePass().init("", false);
}

template <class... DynamicProps>
void SgProjectionNodeImpl<DynamicProps...>::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= sceneProjectionFormatVersion) {
        Node::readProps(reader, version);
        return;
    }
    // Goes by slot index, so the slot order is also the order of the old records: for "sg-ortho",
    // left comes first and farPlane last. Reordering the slots would assign old values to the
    // wrong properties.
    for (std::uint32_t i = 0; i < this->dynamicPropCount(); ++i)
        readEach(reader, {this->dynamicProp(i)});
}

template <class... DynamicProps> void SgProjectionNodeImpl<DynamicProps...>::init() {
    drawInitPass(firstSource(*this->template typedInput<SgProjectionNodeSlots::scene>()),
                 [this](std::uint32_t mode) { draw(mode); });
}

template <class... DynamicProps> void SgProjectionNodeImpl<DynamicProps...>::render() {
    drawPasses(firstSource(*this->template typedInput<SgProjectionNodeSlots::scene>()),
               depthPrePass().value(), SceneState::NormalPass,
               [this](std::uint32_t mode) { draw(mode); });
}

// Runs once per pass, so the property values and the matrix source are evaluated anew for each
// pass of a frame.
template <class... DynamicProps>
void SgProjectionNodeImpl<DynamicProps...>::draw(std::uint32_t mode) {
    using Slots = SgProjectionNodeSlots;
    SceneSource* scene = firstSource(*this->template typedInput<Slots::scene>());
    if (scene == nullptr)
        return;
    SceneState state;
    state.mode = mode;
    const Matrix4 p = projection();
    std::copy(p.begin(), p.end(), state.projection);
    // transform multiplies onto what the array already holds, so P has to be copied in first.
    // Without a source, P is used alone.
    if (MatrixSource* matrix = firstSource(*this->template typedInput<Slots::matrix>()))
        matrix->transform(state.projection);
    // With false, GL keeps the model-view that was current when the node was drawn, and
    // state.modelview is not loaded.
    loadMatrices(state, false);
    scene->drawScene(state);
}

// The template's members are defined in this source file, not in the header, so each property list
// in use has to be instantiated here. The two lists match SgOrthoNodeBase and
// SgPerspectiveNodeBase; another node with a different list needs its own instantiation, or it
// will not link.
template class SgProjectionNodeImpl<
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::left>>, FloatPropImpl<SlotTag<SgOrthoNodeSlots::right>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::bottom>>, FloatPropImpl<SlotTag<SgOrthoNodeSlots::top>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::nearPlane>>,
    FloatPropImpl<SlotTag<SgOrthoNodeSlots::farPlane>>>;
template class SgProjectionNodeImpl<FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::fovy>>,
                                    FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::aspect>>,
                                    FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::nearPlane>>,
                                    FloatPropImpl<SlotTag<SgPerspectiveNodeSlots::farPlane>>>;

SgOrthoNode::SgOrthoNode() {
    const float box[] = {-1, 1, -1, 1, -1, 1};
    // box follows the slot order left, right, bottom, top, nearPlane, farPlane. The unchecked cast
    // holds because all six properties are FloatPropImpl types; a slot of another type would break
    // it.
    for (std::uint32_t i = 0; i < 6; ++i)
        static_cast<FloatPropBase&>(*dynamicProp(i)).init("", box[i]);
}

Matrix4 SgOrthoNode::projection() {
    using Slots = SgOrthoNodeSlots;
    return orthoMatrix(
        typedDynamicProp<Slots::left>()->value(), typedDynamicProp<Slots::right>()->value(),
        typedDynamicProp<Slots::bottom>()->value(), typedDynamicProp<Slots::top>()->value(),
        typedDynamicProp<Slots::nearPlane>()->value(),
        typedDynamicProp<Slots::farPlane>()->value());
}

SgPerspectiveNode::SgPerspectiveNode() {
    using Slots = SgPerspectiveNodeSlots;
    typedDynamicProp<Slots::fovy>()->init("", 70.0f);
    typedDynamicProp<Slots::aspect>()->init("", 0.0f);
    typedDynamicProp<Slots::nearPlane>()->init("", 0.1f);
    typedDynamicProp<Slots::farPlane>()->init("", 10.0f);
}

Matrix4 SgPerspectiveNode::projection() {
    using Slots = SgPerspectiveNodeSlots;
    // Read at each draw, so an aspect of 0 follows later changes of the cached viewport. 1.5 is
    // used as it stands; -2 and NaN both fail the test below and give way to the viewport's ratio.
    const float aspect = typedDynamicProp<Slots::aspect>()->value();
    return perspectiveMatrix(typedDynamicProp<Slots::fovy>()->value(),
                             aspect > 0 ? aspect : viewportAspect(),
                             typedDynamicProp<Slots::nearPlane>()->value(),
                             typedDynamicProp<Slots::farPlane>()->value());
}

SceneProjectionNode::SceneProjectionNode() {
    using Slots = SceneProjectionNodeSlots;
    typedInput<Slots::scene>()->configure("", 1, 1, 1);
    typedInput<Slots::projections>()->configure("", 1, 0, 1);
    typedInput<Slots::views>()->configure("", 1, 0, 1);
    // render checks the stored value against this same list, so a pass added to passModes is both
    // offered and accepted.
    passMode().init("", passModes, SceneState::NormalPass);
    depthPrePass().init("", false);
    index().init("", 0);
}

void SceneProjectionNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= sceneProjectionFormatVersion)
        NodeImpl::readProps(reader, version);
    else
        readEach(reader, {&depthPrePass(), &index()});
}

// The stored pass mode and the pre-pass flag play no part here.
void SceneProjectionNode::init() {
    drawInitPass(firstSource(*typedInput<SceneProjectionNodeSlots::scene>()),
                 [this](std::uint32_t mode) { draw(mode); });
}

void SceneProjectionNode::render() {
    // Any other stored value would run the preparation pass, or an unknown one, every frame.
    const std::int32_t stored = passMode().value();
    // The signed value is looked up before the cast, so an unlisted negative number ends as
    // NormalPass and not as a huge unsigned mode.
    const std::uint32_t mode =
        isChoiceOf(passModes, stored) ? std::uint32_t(stored) : SceneState::NormalPass;
    drawPasses(firstSource(*typedInput<SceneProjectionNodeSlots::scene>()), depthPrePass().value(),
               mode, [this](std::uint32_t pass) { draw(pass); });
}

// Unlike the draw of the sg nodes, this one replaces GL's model-view as well, and does not bring
// back the one it found.
void SceneProjectionNode::draw(std::uint32_t mode) {
    using Slots = SceneProjectionNodeSlots;
    SceneSource* scene = firstSource(*typedInput<Slots::scene>());
    if (scene == nullptr)
        return;
    SceneState state;
    state.mode = mode;
    // One index picks a sink of each matrix input, wrapped into that input's sink count.
    const std::int32_t k = index().value();
    const auto transformBy = [k](InputImpl<MatrixSink>& input, float m[16]) {
        const std::uint32_t count = input.sinkCount();
        // Guards the modulo against a count of 0. An input without sinks, or whose chosen sink has
        // no source, leaves its matrix as SceneState constructed it.
        if (count == 0)
            return;
        // Wraps negative indices too: with 3 sinks, k = 4 picks sink 1 and k = -1 picks sink 2,
        // where a plain % would give -1. The inputs wrap separately, so k = 4 with 3 projections
        // and 2 views picks projection 1 and view 0.
        const std::int32_t j = signedModulo(k, std::int32_t(count));
        if (MatrixSource* matrix = input.typedSink(std::uint32_t(j)).typedSource())
            matrix->transform(m);
    };
    transformBy(*typedInput<Slots::projections>(), state.projection);
    transformBy(*typedInput<Slots::views>(), state.modelview);
    loadMatrices(state, true);
    scene->drawScene(state);
    // Selected again because drawScene runs in between and may have switched the mode;
    // glLoadIdentity would then clear another matrix.
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void registerSgOrthoNode(NodeRegistry& registry) {
    registerNodeClasses<SgOrthoNode>(registry);
}

void registerSgPerspectiveNode(NodeRegistry& registry) {
    registerNodeClasses<SgPerspectiveNode>(registry);
}

void registerSceneProjectionNode(NodeRegistry& registry) {
    // One call covers both keys, as the class lists "sg.project" in olderKeys.
    registerNodeClasses<SceneProjectionNode>(registry);
}

} // namespace Kyed::Effect
