/*
 * Keeps a cube map up to date by redrawing only the faces that are due, then hands the cube out as
 * a texture. texture() drives the work: it gets a bit mask from dueFaces(), passes it to the
 * derived node's drawFaces(), and clears the change marks when that returns true. The marks are
 * shared state: dynamicPropChanged() sets single bits, createTarget() sets all six. One node draws
 * a single scene through a camera per face, the other calls a separate source per face. Resources
 * must be created first, since texture() returns nothing while the target is unusable.
 */
#include "effect/nodes/texture/env_map_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/cube_face_rotations.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/floor_power_of_two.h"
#include "effect/core/util/sample_count.h"
#include "effect/core/util/scoped_gl_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/default_gl_state.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>
#include <cmath>

namespace Kyed::Effect {

namespace {

// Clears the buffers of the mask of the bound target to transparent black (the clear colour found
// comes back); no GL call for an empty mask.
void clearFace(std::uint32_t mask) {
    if (mask == 0)
        return;
    // The values are copied because the next call overwrites the cache's own array; a pointer into
    // it would bring back zeros.
    const float saved[4] = {glStateCache.clearColor[0], glStateCache.clearColor[1],
                            glStateCache.clearColor[2], glStateCache.clearColor[3]};
    glStateCache.setClearColor4f(0, 0, 0, 0);
    glClear(mask);
    glStateCache.setClearColor(saved);
}

// The modelview matrix pushed and loaded with a face rotation while alive; popped at the end, also
// when the drawing in between throws. The matrix mode is left at GL_MODELVIEW.
class FaceModelview {
public:
    explicit FaceModelview(const Matrix4& rotation) {
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(rotation.data());
    }
    // The mode is selected again because the drawing in between may have left another one, and
    // glPopMatrix acts on the stack of the current mode.
    ~FaceModelview() {
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // A copy would pop a second time for a single push.
    FaceModelview(const FaceModelview&) = delete;
    FaceModelview& operator=(const FaceModelview&) = delete;
};

// A bool of an older record layout, read and then dropped.
using LegacyFlag = DynamicName<BoolPropBase>;

} // namespace

// ---- What both nodes share ----

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::CubeMapTargetNode() {
    using Target = CubeTargetSlots;
    // The side lies between 1 and 2048 and is taken down to a power of two, so 300 gives 256.
    this->template typedStaticProp<Target::size>()->init("", 1, 2048, 128);
    this->template typedStaticProp<Target::depthBuffer>()->init("", true);
    this->template typedStaticProp<Target::stencilBuffer>()->init("", true);
    this->template typedDynamicProp<Slots::clearColor>()->init("", false);
    // Depth is the one buffer cleared by default: depth values left from the last drawing could
    // otherwise hide parts of the new one.
    this->template typedDynamicProp<Slots::clearDepth>()->init("", true);
    this->template typedDynamicProp<Slots::clearStencil>()->init("", false);
    // The start value 0 means "draw in every frame" to dueFaces(). The cast to the base type is
    // needed because the slot number is a run-time value here, while typedDynamicProp() takes it
    // as a template argument.
    for (std::uint32_t update : Slots::faceUpdates)
        static_cast<IntPropBase&>(*this->dynamicProp(update)).init("", 0);
}

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
void CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::createResources() {
    createTarget();
}

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
void CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::releaseResources() {
    // The marks need no reset here, since createTarget() sets them all before it makes the next
    // cube.
    target_.release();
}

// Compares the property with the six update slots and sets the bit of the matching face. For
// EnvMapNode updatePositiveY is faceUpdates[2], so the marks gain 1 << 2 = 4. The clear switches,
// near and far match no slot, so changing them does not redraw a frozen face.
template <class Slots, class Inputs, class StaticProps, class DynamicProps>
void CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::dynamicPropChanged(
    DynamicProperty* property) {
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        if (this->dynamicProp(Slots::faceUpdates[face]) == property)
            changeMarks_ = std::uint8_t(changeMarks_ | (1u << face));
    }
}

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
std::shared_ptr<Ky::Texture>
CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::texture() {
    if (!target_.usable())
        return {};
    // Drawing a face can lead back here when the drawn content uses this cube. The evaluated flag
    // is not set yet at that point, so only the rendering() test prevents a render inside the
    // render.
    if (!this->isEvaluated() && !target_.rendering()) {
        const std::uint8_t faces = dueFaces();
        // With no face due the marks are already 0, because dueFaces() includes them. When
        // drawFaces() returns false they stay, and the faces are tried again in a later frame.
        if (faces == 0 || drawFaces(faces))
            changeMarks_ = 0;
        // Set even when nothing could be drawn, so further consumers in the same frame do not
        // repeat the attempt.
        this->setEvaluated(true);
    }
    return target_.texture();
}

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
std::uint8_t CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::dueFaces() const {
    // Starts from the marks and adds the faces with update value 0: marks 000100 and a zero only
    // at face 0 give 000101, so faces 0 and 2 are drawn.
    std::uint8_t faces = changeMarks_;
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        const auto& update = static_cast<const IntPropBase&>(
            *const_cast<CubeMapTargetNode*>(this)->dynamicProp(Slots::faceUpdates[face]));
        if (update.value() == 0)
            faces = std::uint8_t(faces | (1u << face));
    }
    return faces;
}

template <class Slots, class Inputs, class StaticProps, class DynamicProps>
void CubeMapTargetNode<Slots, Inputs, StaticProps, DynamicProps>::createTarget() {
    using Target = CubeTargetSlots;
    CubeTargetSettings settings;
    settings.format = std::uint32_t(this->template typedStaticProp<Target::format>()->value());
    settings.side = this->template typedStaticProp<Target::size>()->value();
    settings.samples =
        Util::sampleCount(this->template typedStaticProp<Target::samples>()->value());
    settings.minFilter =
        std::uint32_t(this->template typedStaticProp<Target::minFilter>()->value());
    settings.magFilter =
        std::uint32_t(this->template typedStaticProp<Target::magFilter>()->value());
    settings.anisotropy = this->template typedStaticProp<Target::anisotropy>()->value();
    // A new cube holds no drawn face, so frozen faces need their one drawing again. Marking comes
    // before create(), so the marks are complete even if that throws.
    changeMarks_ = allCubeFaces;
    target_.create(settings);
}

// The template's members are defined in this source file and the header declares both
// instantiations extern, so they have to be made here.
template class CubeMapTargetNode<EnvMapNodeSlots, InputTypes<SceneInputSink>, EnvMapNodeStaticProps,
                                 EnvMapNodeDynamicProps>;
template class CubeMapTargetNode<EnvMapDrawNodeSlots, InputTypes<DrawSink>, CubeTargetStaticProps<>,
                                 EnvMapDrawNodeDynamicProps>;

// ---- EnvMapNode ----

EnvMapNode::EnvMapNode() {
    using Slots = EnvMapNodeSlots;
    typedInput<Slots::scene>()->configure("", 1, 1, 1);
    typedStaticProp<Slots::depthPass>()->init("", false);
    typedDynamicProp<Slots::near>()->init("", 0.5f);
    typedDynamicProp<Slots::far>()->init("", 100.0f);
}

// The order of the calls is the order of the record; moving one would put later values into the
// wrong properties. Version 0 has a dropped flag after samples and another after anisotropy;
// version 1 has neither but begins with the format. The update switches are not read and keep
// their values, 0 after construction.
void EnvMapNode::readProps(DemoReader& reader, std::uint16_t version) {
    if (version >= currentFormatVersion) {
        EnvMapNodeBase::readProps(reader, version);
        return;
    }
    using Target = CubeTargetSlots;
    using Slots = EnvMapNodeSlots;
    LegacyFlag dropped;
    dropped.init("", false);
    if (version == 1)
        readEachProp(reader, {typedStaticProp<Target::format>()});
    readEachProp(reader, {typedStaticProp<Target::size>(), typedStaticProp<Target::samples>()});
    if (version == 0)
        readEachProp(reader, {&dropped});
    readEachProp(reader,
                 {typedStaticProp<Target::depthBuffer>(), typedStaticProp<Target::stencilBuffer>(),
                  typedStaticProp<Target::minFilter>(), typedStaticProp<Target::magFilter>(),
                  typedStaticProp<Target::anisotropy>()});
    if (version == 0)
        readEachProp(reader, {&dropped});
    readEachProp(reader,
                 {typedStaticProp<Slots::depthPass>(), typedDynamicProp<Slots::clearColor>(),
                  typedDynamicProp<Slots::clearDepth>(), typedDynamicProp<Slots::clearStencil>(),
                  typedDynamicProp<Slots::near>(), typedDynamicProp<Slots::far>()});
}

void EnvMapNode::init() {
    SceneSource* scene = sceneSource();
    if (scene == nullptr)
        return;
    GlStateCache snapshot;
    pushDefaultGlState(snapshot);
    SceneState state;
    state.mode = SceneState::InitPass;
    // The default state must be popped on both ways out, or it would stay in force for the caller
    // after a throw.
    try {
        scene->drawScene(state);
    } catch (...) {
        popDefaultGlState(snapshot);
        throw;
    }
    popDefaultGlState(snapshot);
}

// depthPass only changes how faces are drawn and is read anew in each drawFaces(), so the cube can
// stay. Before resources exist nothing is needed, as createTarget() reads the properties itself.
void EnvMapNode::staticPropChanged(StaticProperty* property) {
    if (hasResources() && property != typedStaticProp<EnvMapNodeSlots::depthPass>())
        createTarget();
}

bool EnvMapNode::drawFaces(std::uint8_t faces) {
    using Slots = EnvMapNodeSlots;
    const float nearPlane = typedDynamicProp<Slots::near>()->value();
    const float farPlane = typedDynamicProp<Slots::far>()->value();
    // Equal planes would mean a division by zero in the projection's depth terms, and a NaN or
    // infinity would spread into the matrix. Returning false keeps the marks in texture().
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane == farPlane)
        return false;
    // 90 degrees at aspect 1 lets the six views meet exactly at the cube's edges.
    const Matrix4 projection = perspectiveMatrix(90, 1, nearPlane, farPlane);
    const std::uint32_t stencil = clearsStencil() ? GL_STENCIL_BUFFER_BIT : 0;
    const std::uint32_t colour = clearsColour() ? GL_COLOR_BUFFER_BIT : 0;
    const std::uint32_t depth = clearsDepth() ? GL_DEPTH_BUFFER_BIT : 0;
    const bool depthPass = typedStaticProp<Slots::depthPass>()->value();
    // The target's output turns colour writes on and brings the caller's mask back at the end.
    target_.render(faces, [&](std::uint32_t face) {
        // The second pass leaves the depth bit out of its clear, as it would wipe what the first
        // pass laid down. The colour clear waits for the second pass because glClear obeys the
        // colour mask and would have no effect while it is off.
        if (depthPass) {
            glStateCache.setColorMask(false, false, false, false);
            drawFace(face, SceneState::DepthPass, depth | stencil, projection);
            glStateCache.setColorMask(true, true, true, true);
            drawFace(face, SceneState::NormalPass, colour | stencil, projection);
        } else {
            drawFace(face, SceneState::NormalPass, colour | depth | stencil, projection);
        }
    });
    return true;
}

void EnvMapNode::drawFace(std::uint32_t face, std::uint32_t mode, std::uint32_t clearMask,
                          const Matrix4& projection) {
    clearFace(clearMask);
    const Matrix4& rotation = cubeFaceRotation(face);
    SceneState state;
    state.mode = mode;
    state.environmentPass = 1;
    // The scene gets the camera twice: as values in the state and, below, through GL's matrix
    // stacks.
    std::copy(projection.begin(), projection.end(), state.projection);
    std::copy(rotation.begin(), rotation.end(), state.modelview);
    // Locals are destroyed in reverse order, so this guard ends after modelview, whose destructor
    // selects GL_MODELVIEW; the other way round that selection would be the last one.
    const Util::ScopedMatrixMode matrixMode;
    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    const FaceModelview modelview(rotation);
    // With no scene connected the face stays as its clears made it.
    if (SceneSource* scene = sceneSource())
        scene->drawScene(state);
}

SceneSource* EnvMapNode::sceneSource() {
    auto& input = *typedInput<EnvMapNodeSlots::scene>();
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

// ---- EnvMapDrawNode ----

EnvMapDrawNode::EnvMapDrawNode() {
    // Six sinks, so that faceSource() can use the face number directly as the sink index.
    typedInput<EnvMapDrawNodeSlots::faces>()->configure("", 6, 6, 6);
}

void EnvMapDrawNode::staticPropChanged(StaticProperty*) {
    if (hasResources())
        createTarget();
}

bool EnvMapDrawNode::drawFaces(std::uint8_t faces) {
    // Faces without a source leave the mask first, so they are neither cleared nor drawn and the
    // lambda below needs no null test. With only faces 0 and 3 connected, 111111 becomes 001001.
    for (std::uint32_t face = 0; face < cubeFaceCount; ++face) {
        if (faceSource(face) == nullptr)
            faces = std::uint8_t(faces & ~(1u << face));
    }
    const std::uint32_t mask = (clearsColour() ? GL_COLOR_BUFFER_BIT : 0) |
                               (clearsDepth() ? GL_DEPTH_BUFFER_BIT : 0) |
                               (clearsStencil() ? GL_STENCIL_BUFFER_BIT : 0);
    target_.render(faces, [&](std::uint32_t face) {
        clearFace(mask);
        faceSource(face)->render();
    });
    return true;
}

Node* EnvMapDrawNode::faceSource(std::uint32_t face) {
    auto& input = *typedInput<EnvMapDrawNodeSlots::faces>();
    return face < input.sinkCount() ? input.typedSink(face).source() : nullptr;
}

void registerEnvMapNode(NodeRegistry& registry) {
    if (FboRequirement::met())
        registerNodeClass<EnvMapNode>(registry, Kyen::Factory<EnvMapNode>());
}

void registerEnvMapDrawNode(NodeRegistry& registry) {
    if (FboRequirement::met())
        registerNodeClass<EnvMapDrawNode>(registry, Kyen::Factory<EnvMapDrawNode>());
}

} // namespace Kyed::Effect
