/*
 * Lets a connected scene draw under one temporary change: other view references in the SceneState,
 * another front face, or another value of a cached GL switch. Each drawScene looks up its source
 * first and returns before it has changed anything if there is none. Otherwise it builds a scope
 * object on the stack and calls the source, and leaving the method ends the scope. Nested nodes
 * therefore unwind from the inside out.
 */
#include "effect/nodes/flow/scene_state_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/flow/gl_state_scopes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

namespace {

// The state's view references as they were, put back when it goes: inverse first, then view.
class ViewReferencesRestore {
public:
    // Saves the two pointers, not the floats behind them; the matrices they refer to must outlive
    // this object.
    explicit ViewReferencesRestore(SceneState& state)
        : state_(state), view_(state.viewMatrix), inverseView_(state.inverseViewMatrix) {}
    ~ViewReferencesRestore() {
        state_.inverseViewMatrix = inverseView_;
        state_.viewMatrix = view_;
    }
    // A copy would write the saved references back a second time, at the end of its own life.
    ViewReferencesRestore(const ViewReferencesRestore&) = delete;
    ViewReferencesRestore& operator=(const ViewReferencesRestore&) = delete;

private:
    SceneState& state_;
    const float* view_;
    const float* inverseView_;
};

// The cached front face.
struct FrontFace {
    static std::uint32_t get() { return glStateCache.frontFace; }
    static void set(std::uint32_t face) { glStateCache.setFrontFace(face); }
};

// The passes that draw depth only.
constexpr std::uint32_t depthOnlyPasses = SceneState::DepthPass |
                                          SceneState::PerspectiveVariancePass |
                                          SceneState::OrthographicVariancePass;

} // namespace

void SetViewMatrixOperation::drawScene(SceneState& state) {
    SceneSource* source = scene();
    if (source == nullptr)
        return;
    // Both matrices are members because the state keeps only pointers to them while the source
    // draws. For a model-view that translates by (0, 0, -5), the inverse translates by (0, 0, 5),
    // which is the eye's position.
    view_ = matrixFromArray(state.modelview);
    inverseView_ = affineInverse(view_);
    const ViewReferencesRestore restore(state);
    state.viewMatrix = view_.data();
    state.inverseViewMatrix = inverseView_.data();
    source->drawScene(state);
}

void ShadowWindingOperation::drawScene(SceneState& state) {
    SceneSource* source = scene();
    if (source == nullptr)
        return;
    const std::uint32_t face = FrontFace::get();
    const bool swap = (state.mode & depthOnlyPasses) != 0;
    // Starts from the face current at entry, so a second winding node nested in the first turns it
    // back.
    const std::uint32_t opposite = face == GL_CCW ? GL_CW : GL_CCW;
    // One scope serves both cases: outside the depth-only passes it gets the face that is already
    // set.
    const CachedValueScope<FrontFace> winding(swap ? opposite : face);
    source->drawScene(state);
}

template <class Switch> void ToggleOperation<Switch>::drawScene(SceneState& state) {
    SceneSource* source = scene();
    if (source == nullptr)
        return;
    const CachedValueScope<Switch> toggled(value().value());
    source->drawScene(state);
}

// The body of drawScene is visible in this source file alone, so a toggle for a further switch
// needs its own instantiation here to link.
template class ToggleOperation<CullFaceSwitch>;
template class ToggleOperation<DepthTestSwitch>;
template class ToggleOperation<DepthWriteSwitch>;

void registerSetViewMatrixNode(NodeRegistry& registry) {
    registerNodeClasses<SetViewMatrixNode>(registry);
}

void registerShadowWindingNode(NodeRegistry& registry) {
    registerNodeClasses<ShadowWindingNode>(registry);
}

void registerToggleCullFaceNode(NodeRegistry& registry) {
    registerNodeClasses<ToggleCullFaceNode>(registry);
}

void registerToggleDepthTestNode(NodeRegistry& registry) {
    registerNodeClasses<ToggleDepthTestNode>(registry);
}

void registerToggleDepthWriteNode(NodeRegistry& registry) {
    registerNodeClasses<ToggleDepthWriteNode>(registry);
}

} // namespace Kyed::Effect
