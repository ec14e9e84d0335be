#pragma once
// "kym.veld.bones": the scene source that draws the skinned meshes of a model file with their
// skeletons bent along the path of a curve (of the same or another file). Bones named with the
// curve prefix lay their model-space z along the path, moved by the path offset; bones named with
// the tendril prefix (and all below them) swing against their own motion and spring back to rest
// over time; every other bone keeps its animated pose below its (possibly bent) parent. The meshes
// are drawn as the model scene node draws them, each mesh object's placement already inside the
// skin matrices. Without a path of positive length the node draws nothing but its debug path.

#include "base/timer.h"
#include "effect/core/graph/frame_history.h"
#include "effect/core/graph/kept_node_state.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/properties/material_map_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/kym/draw/range_drawing.h"
#include "effect/kym/scene/curve_path.h"

#include <cstdint>
#include <unordered_map>

namespace Kyed::Effect {

class NodeRegistry;

struct KymVeldBonesNodeSlots {
    enum StaticProps : std::uint32_t {
        curveFile,
        curveLayers,
        curveIndex,
        meshFile,
        meshLayers,
        materialMap,
        applyMaterial, // material settings onto external scene shaders
        drawSkeleton,
        curvePrefix,
        tolerance,
        debugPath,
        applyTransform, // each mesh object's animated placement
        ownRange,       // time over each mesh's own key range instead of a timeline segment
        blending,       // 0 none, 1 alpha, 2 additive (colour passes)
        opaqueInEnvironment,
        tendrilPrefix,
        tendrilSwing,  // degrees per unit of motion
        tendrilReturn, // rate of the return to rest
    };
    enum DynamicProps : std::uint32_t { upX, upY, upZ, time, offset, segment, frameMode };
    enum Inputs : std::uint32_t { matrix, shaders };
};

template <std::uint32_t Slot> using KymVeldBonesFlag = BoolPropImpl<SlotTag<Slot>>;
template <auto Slot>
using KymVeldAbsFloat = PropFilter<FloatPropImpl<SlotTag<Slot>>, Util::Filter::Abs>;

class KymVeldBonesNode
    : public NodeImpl<
          SceneSource, InputTypes<SinkImpl<StreamType_matrix, MatrixSource>, Kym::SceneShaderSink>,
          StaticPropTypes<FilePropImpl<SlotTag<KymVeldBonesNodeSlots::curveFile>>,
                          LayersPropImpl<SlotTag<KymVeldBonesNodeSlots::curveLayers>>,
                          IntPropImpl<SlotTag<KymVeldBonesNodeSlots::curveIndex>>,
                          FilePropImpl<SlotTag<KymVeldBonesNodeSlots::meshFile>>,
                          LayersPropImpl<SlotTag<KymVeldBonesNodeSlots::meshLayers>>,
                          Kym::MaterialMapPropImpl<SlotTag<KymVeldBonesNodeSlots::materialMap>>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::applyMaterial>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::drawSkeleton>,
                          StringPropImpl<SlotTag<KymVeldBonesNodeSlots::curvePrefix>>,
                          KymVeldAbsFloat<KymVeldBonesNodeSlots::tolerance>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::debugPath>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::applyTransform>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::ownRange>,
                          EnumPropImpl<SlotTag<KymVeldBonesNodeSlots::blending>>,
                          KymVeldBonesFlag<KymVeldBonesNodeSlots::opaqueInEnvironment>,
                          StringPropImpl<SlotTag<KymVeldBonesNodeSlots::tendrilPrefix>>,
                          KymVeldAbsFloat<KymVeldBonesNodeSlots::tendrilSwing>,
                          KymVeldAbsFloat<KymVeldBonesNodeSlots::tendrilReturn>>,
          DynamicPropTypes<FloatPropImpl<SlotTag<KymVeldBonesNodeSlots::upX>>,
                           FloatPropImpl<SlotTag<KymVeldBonesNodeSlots::upY>>,
                           FloatPropImpl<SlotTag<KymVeldBonesNodeSlots::upZ>>,
                           FloatPropImpl<SlotTag<KymVeldBonesNodeSlots::time>>,
                           FloatPropImpl<SlotTag<KymVeldBonesNodeSlots::offset>>,
                           IntPropImpl<SlotTag<KymVeldBonesNodeSlots::segment>>,
                           EnumPropImpl<SlotTag<KymVeldBonesNodeSlots::frameMode>>>>,
      public KeptNodeState,
      public FrameHistory {
public:
    using Slots = KymVeldBonesNodeSlots;
    static constexpr const char* key = "kym.veld.bones";
    static constexpr std::uint16_t version = 5;
    using Requirement = Support::GlVersion<2, 1, 0>;

    // What a tendril bone keeps between poses: its last head position in scene space (once
    // placed), the direction it points in its own axes, and its last move (previous minus current
    // position).
    struct TendrilState {
        Kym::Vector4 position{0, 0, 0, 0};
        Kym::Vector4 direction{0, 1, 0, 0};
        Vector3 delta{0, 0, 0};
        bool placed = false;
    };

    KymVeldBonesNode();

    const char* label() const override { return key; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return version; }
    // The tendrils swing from pose to pose since the node was activated.
    Kind frameHistory() const override { return Kind::drawn; }
    // Records before version 5 keep the frame mode after the tolerance, and those before 3 an
    // int after the mesh layers that is read and dropped.
    void readProps(DemoReader& reader, std::uint16_t storedVersion) override;
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    void preload() override;
    // The tendrils at rest and the pose's stopwatch started (blockResumed), then the buffers and
    // textures made.
    void createResources() override;
    void releaseResources() override;
    // The tendrils at rest.
    void blockEnded() override;
    // The tendrils at rest, the pose's stopwatch started and the pose taken.
    void blockResumed() override;
    void staticPropChanged(StaticProperty* property) override;
    void drawScene(SceneState& state) override;

    FileProp& curveFile() { return *typedStaticProp<Slots::curveFile>(); }
    LayersProp& curveLayers() { return *typedStaticProp<Slots::curveLayers>(); }
    IntPropBase& curveIndex() { return *typedStaticProp<Slots::curveIndex>(); }
    FileProp& meshFile() { return *typedStaticProp<Slots::meshFile>(); }
    LayersProp& meshLayers() { return *typedStaticProp<Slots::meshLayers>(); }
    Kym::MaterialMapPropBase& materialMap() { return *typedStaticProp<Slots::materialMap>(); }
    template <std::uint32_t Slot> BoolPropBase& flag() { return *typedStaticProp<Slot>(); }
    StringProp& curvePrefix() { return *typedStaticProp<Slots::curvePrefix>(); }
    StringProp& tendrilPrefix() { return *typedStaticProp<Slots::tendrilPrefix>(); }
    auto& tolerance() { return *typedStaticProp<Slots::tolerance>(); }
    auto& tendrilSwing() { return *typedStaticProp<Slots::tendrilSwing>(); }
    auto& tendrilReturn() { return *typedStaticProp<Slots::tendrilReturn>(); }
    EnumProp& blending() { return *typedStaticProp<Slots::blending>(); }
    template <std::uint32_t Slot> FloatPropBase& number() { return *typedDynamicProp<Slot>(); }
    IntPropBase& segment() { return *typedDynamicProp<Slots::segment>(); }
    EnumProp& frameMode() { return *typedDynamicProp<Slots::frameMode>(); }
    InputImpl<SinkImpl<StreamType_matrix, MatrixSource>>& matrixInput() {
        return *typedInput<Slots::matrix>();
    }
    Kym::SceneShaderInput& shaderInput() { return *typedInput<Slots::shaders>(); }

    const Kym::MeshInstances& instances() const { return instances_; }
    const Kym::CurveInstance& curve() const { return curve_; }
    const CurvePath& path() const { return path_; }
    const Kym::RangePrograms& programs() const { return programs_; }
    const std::unordered_map<const Kym::Bone*, TendrilState>& tendrils() const { return tendrils_; }
    // Poses every mesh at the node's segment and time (the seconds since the last pose measured
    // on the frame's wall clock).
    void updatePose();

private:
    void reloadMeshes();
    void poseBone(const Kym::BonePose& pose, const Matrix4& plain, const Matrix4& bent,
                  std::vector<float>& skin);
    Matrix4 curveBoneMatrix(const Kym::BonePose& pose, const Matrix4& plain, const Matrix4& bent,
                            const Matrix4& local) const;
    void recordTendril(const Kym::BonePose& pose, const Matrix4& bent);
    void swingTendril(const Kym::BonePose& pose, const Matrix4& bent, std::vector<float>& skin);
    TendrilState& tendril(const Kym::BonePose& pose, const Kym::Vector4& position);
    // Every tendril back at rest and unplaced, its entry (and memory) kept for the same bones.
    void restTendrils();
    Kym::RangeShaderSources sources();
    Kym::RangeDrawSwitches switches();

    Kym::MeshInstances instances_;
    Kym::CurveInstance curve_;
    Kym::MeshInstance::PoseCallback boneHook_;
    CurvePath path_;
    Kym::RangePrograms programs_;
    bool dirty_ = false;
    Vector3 up_{0, 0, 1};
    std::unordered_map<const Kym::Bone*, TendrilState> tendrils_;
    Stopwatch poseWatch_;
    float dt_ = 0;
};

// Registers "kym.veld.bones" and lists it in the unnamed category.
void registerKymVeldBonesNode(NodeRegistry& registry);

} // namespace Kyed::Effect
