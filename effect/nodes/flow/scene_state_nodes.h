#pragma once
// Scene filters that change one thing of the scene state or the GL state while their scene input
// draws, and put it back afterwards (also when the scene throws): "set-view" marks the state's
// current model-view as the view (camera) matrix, so that scene shaders below can tell view and
// model transforms apart; "shd-winding" swaps the front-face winding in the depth-only passes;
// the three toggles switch face culling, the depth test or depth writes to their animatable
// value. Without a scene nothing is drawn and nothing is touched. None owns GL objects; the GL
// state goes through glStateCache.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/streams/scene_filter_node.h"
#include "effect/nodes/flow/matrix_op_node.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct SceneStateNodeSlots {
    enum DynamicProps : std::uint32_t { value };
};

// A scene filter with the given dynamic properties.
template <class... DynamicProps>
using SceneFilterNodeImpl =
    SceneFilterNode<Detail::EmptyTypes<void>, DynamicPropTypes<DynamicProps...>>;

// Draws its scene with the state's model-view as view matrix V and its affine inverse as W; the
// state's references come back afterwards (inverse first). A singular model-view gives
// non-finite values in W.
class SetViewMatrixOperation : public SceneFilterNodeImpl<> {
public:
    void drawScene(SceneState& state) override;

    const Matrix4& view() const { return view_; }
    const Matrix4& inverseView() const { return inverseView_; }

private:
    Matrix4 view_ = identityMatrix4;
    Matrix4 inverseView_ = identityMatrix4;
};

// In the depth-only passes (modes 4, 8, 16) draws its scene with the opposite front face.
class ShadowWindingOperation : public SceneFilterNodeImpl<> {
public:
    void drawScene(SceneState& state) override;
};

// Draws its scene with the cached GL switch Switch (get, set) at the value of its bool property
// (false at first).
template <class Switch>
class ToggleOperation
    : public SceneFilterNodeImpl<BoolPropImpl<SlotTag<SceneStateNodeSlots::value>>> {
public:
    ToggleOperation() { value().init("", false); }

    void drawScene(SceneState& state) override;

    BoolPropBase& value() { return *typedDynamicProp<SceneStateNodeSlots::value>(); }
};

// A cached GL switch, read and set through glStateCache.
template <bool (GlStateCache::*isOn)() const, void (GlStateCache::*setOn)(bool)>
struct CachedSwitch {
    static bool get() { return (glStateCache.*isOn)(); }
    static void set(bool on) { (glStateCache.*setOn)(on); }
};

using CullFaceSwitch =
    CachedSwitch<&GlStateCache::isCullFaceEnabled, &GlStateCache::setCullFaceEnabled>;
using DepthTestSwitch =
    CachedSwitch<&GlStateCache::isDepthTestEnabled, &GlStateCache::setDepthTestEnabled>;
using DepthWriteSwitch =
    CachedSwitch<&GlStateCache::isDepthMaskEnabled, &GlStateCache::setDepthMask>;

inline constexpr NodeNames setViewNames{"set-view", nullptr, "sg.set-view"};
inline constexpr NodeNames shadowWindingNames{"shd-winding", nullptr, nullptr};
inline constexpr NodeNames toggleCullFaceNames{"toggle-cull-face", "cull-face", nullptr};
inline constexpr NodeNames toggleDepthTestNames{"toggle-depth-test", "depth-test", nullptr};
inline constexpr NodeNames toggleDepthWriteNames{"toggle-depth-write", "depth-write", nullptr};

using SetViewMatrixNode = NamedNode<SetViewMatrixOperation, setViewNames>;
using ShadowWindingNode = NamedNode<ShadowWindingOperation, shadowWindingNames>;
using ToggleCullFaceNode = NamedNode<ToggleOperation<CullFaceSwitch>, toggleCullFaceNames>;
using ToggleDepthTestNode = NamedNode<ToggleOperation<DepthTestSwitch>, toggleDepthTestNames>;
using ToggleDepthWriteNode = NamedNode<ToggleOperation<DepthWriteSwitch>, toggleDepthWriteNames>;

// Each registers its class under its key (and "set-view" then under its older key), outside the
// category tree.
void registerSetViewMatrixNode(NodeRegistry& registry);
void registerShadowWindingNode(NodeRegistry& registry);
void registerToggleCullFaceNode(NodeRegistry& registry);
void registerToggleDepthTestNode(NodeRegistry& registry);
void registerToggleDepthWriteNode(NodeRegistry& registry);

} // namespace Kyed::Effect
