/*
 * Draws a connected scene through a camera taken from a model file. A draw binds the camera for
 * the current index and layers, evaluates it at the node's time, loads its projection and view
 * into GL and a new SceneState, then passes that state to the scene. Preparation, the optional
 * depth pass and the normal pass share this path and differ in the mode and the GL state around
 * it.
 */
#include "effect/kym/nodes/kym_camera_node.h"

#include "base/demo_reader.h"
#include "base/global_file_system.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/scene/camera_view.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/color_mask_guard.h"
#include "gfx/state/default_gl_state.h"
#include "gfx/state/gl_state_cache.h"

#include <algorithm>

namespace Kyed::Effect {

namespace {

// The GL default state for the preparation pass, the state found put back also on an exception.
class DefaultGlStateScope {
public:
    DefaultGlStateScope() { pushDefaultGlState(snapshot_); }
    ~DefaultGlStateScope() { popDefaultGlState(snapshot_); }
    DefaultGlStateScope(const DefaultGlStateScope&) = delete;
    DefaultGlStateScope& operator=(const DefaultGlStateScope&) = delete;

private:
    GlStateCache snapshot_;
};

// A null matrix loads the identity. The mode is set through the state cache and stays selected
// afterwards.
void loadMatrix(std::uint32_t mode, const float* matrix) {
    glStateCache.setMatrixMode(mode);
    if (matrix != nullptr)
        glLoadMatrixf(matrix);
    else
        glLoadIdentity();
}

} // namespace

KymCameraNode::KymCameraNode() {
    typedInput<KymCameraNodeSlots::scene>()->configure("", 1, 1, 1);
    file().init("", "");
    layers().init("", Kym::allLayers);
    depthPrePass().init("", false);
    ownRange().init("", false);
    time().init("", 0.0f);
    cameraIndex().init("", 0);
}

void KymCameraNode::readProps(DemoReader& reader, std::uint16_t storedVersion) {
    // Each version added one static property after the file.
    const std::uint32_t statics = std::min<std::uint32_t>(storedVersion, version) + 1;
    // Version 0 gives min(0, 3) + 1 = 1 property, the file; version 3 gives 4. A higher stored
    // version is capped at 4 too, so no index goes past the last static slot.
    for (std::uint32_t i = 0; i < statics; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
    for (std::uint32_t i = 0; i < dynamicPropCount(); ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

void KymCameraNode::collectFiles(std::set<std::string>& files) {
    camera_.collectFiles(file().path(), files);
}

void KymCameraNode::init() {
    // Comes before the scene check, so the file is loaded even with no scene connected.
    staticPropChanged(nullptr);
    if (sceneSource() == nullptr)
        return;
    const DefaultGlStateScope defaultState;
    draw(SceneState::InitPass);
}

void KymCameraNode::render() {
    if (depthPrePass().value()) {
        // The guard's scope ends with this block, so the saved mask is back before the normal pass
        // has to write colour.
        const ColorMaskGuard savedMask;
        glStateCache.setColorMask(false, false, false, false);
        draw(SceneState::DepthPass);
    }
    draw(SceneState::NormalPass);
}

void KymCameraNode::staticPropChanged(StaticProperty*) {
    camera_.reload(file().path(), cameraIndex().value(), layers().mask());
    evaluate();
}

void KymCameraNode::evaluate() {
    Kym::evaluateCamera(camera_.instance(), time().value(), ownRange().value());
}

SceneSource* KymCameraNode::sceneSource() {
    auto& input = *typedInput<KymCameraNodeSlots::scene>();
    return input.sinkCount() > 0 ? input.typedSink(0).typedSource() : nullptr;
}

void KymCameraNode::draw(std::uint32_t mode) {
    SceneSource* scene = sceneSource();
    if (scene == nullptr)
        return;
    // Index and time can be animated, so each draw binds and evaluates again. The binding comes
    // first because evaluate works on the bound instance.
    camera_.prepare(cameraIndex().value(), layers().mask());
    evaluate();
    SceneState state;
    state.mode = mode;
    if (camera_.bound()) {
        const GlStateCache::Box& viewport = glStateCache.viewport;
        const std::optional<Kym::CameraMatrices> matrices = Kym::cameraMatrices(
            camera_.instance(), Kym::viewportAspect(viewport.width, viewport.height));
        // Leaves before a matrix is loaded, so GL keeps the matrices it had.
        if (!matrices)
            return;
        std::copy(matrices->projection.begin(), matrices->projection.end(), state.projection);
        std::copy(matrices->view.begin(), matrices->view.end(), state.modelview);
        loadMatrix(GL_PROJECTION, state.projection);
        loadMatrix(GL_MODELVIEW, state.modelview);
    } else {
        // Only GL is given the identity here; the state keeps the matrices it was constructed
        // with.
        loadMatrix(GL_PROJECTION, nullptr);
        loadMatrix(GL_MODELVIEW, nullptr);
    }
    scene->drawScene(state);
    loadMatrix(GL_MODELVIEW, nullptr);
}

void registerKymCameraNode(NodeRegistry& registry) {
    registerNodeClasses<KymCameraNode>(registry);
}

} // namespace Kyed::Effect
