#pragma once
// "kym.veld.warp": the scene source that draws one mesh of a model file bent along the path of a
// curve, vertex by vertex. For every vertex it computes on the CPU the path frame at the distance
// its z gives (after skinning, the matrix input and the mesh object's placement) plus the path
// offset, and streams the frames as per-vertex 4x3 matrices into the second part of one buffer
// whose first part holds the mesh's own vertex data; bank programs with the per-vertex-matrix
// option (or the programs that scene-shader sinks keep, picked per material) apply them. The
// frames are computed again only when the offset, the model matrix, the animation (when it
// matters), the path or the frame mode changed. Without a path of positive length, or without a
// mesh, the node draws nothing but its debug path.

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
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/stateful_scene_shader_sink.h"
#include "effect/kym/draw/mesh_attrib_provider.h"
#include "effect/kym/draw/range_drawing.h"
#include "effect/kym/scene/curve_path.h"

#include <cstdint>
#include <memory>

namespace Ky {
class HwBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;

struct KymVeldWarpNodeSlots {
    enum StaticProps : std::uint32_t {
        curveFile,
        curveLayers,
        curveIndex,
        meshFile,
        meshLayers,
        meshIndex,
        materialMap,
        tolerance,
        frameMode, // 1 up vector, any other value Frenet
        debugPath,
        skinning,
        applyTransform, // the mesh object's animated placement
        ownRange,       // time over the mesh's own key range instead of a timeline segment
        blending,       // 0 none, 1 alpha, 2 additive (colour passes)
    };
    enum DynamicProps : std::uint32_t { upX, upY, upZ, time, offset, segment };
    enum Inputs : std::uint32_t { matrix, shaders };
};

template <std::uint32_t Slot> using KymVeldWarpFlag = BoolPropImpl<SlotTag<Slot>>;

// The attributes of a warped mesh: those of its vertex data, and the per-vertex matrix from the
// records after it (four arrays of three floats, 48 bytes apart).
class WarpAttribProvider : public Kym::MeshAttribProvider {
public:
    WarpAttribProvider(const Kym::MeshInstance& instance, const Kym::MaterialRange& range,
                       const SceneState& sceneState);

    std::uint32_t perVertexMatrix(std::uint32_t location) override;

private:
    std::size_t recordsOffset_;
};

class KymVeldWarpNode
    : public NodeImpl<
          SceneSource, InputTypes<SinkImpl<StreamType_matrix, MatrixSource>, StatefulSceneShaderSink>,
          StaticPropTypes<FilePropImpl<SlotTag<KymVeldWarpNodeSlots::curveFile>>,
                          LayersPropImpl<SlotTag<KymVeldWarpNodeSlots::curveLayers>>,
                          IntPropImpl<SlotTag<KymVeldWarpNodeSlots::curveIndex>>,
                          FilePropImpl<SlotTag<KymVeldWarpNodeSlots::meshFile>>,
                          LayersPropImpl<SlotTag<KymVeldWarpNodeSlots::meshLayers>>,
                          IntPropImpl<SlotTag<KymVeldWarpNodeSlots::meshIndex>>,
                          Kym::MaterialMapPropImpl<SlotTag<KymVeldWarpNodeSlots::materialMap>>,
                          PropFilter<FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::tolerance>>,
                                     Util::Filter::Abs>,
                          EnumPropImpl<SlotTag<KymVeldWarpNodeSlots::frameMode>>,
                          KymVeldWarpFlag<KymVeldWarpNodeSlots::debugPath>,
                          KymVeldWarpFlag<KymVeldWarpNodeSlots::skinning>,
                          KymVeldWarpFlag<KymVeldWarpNodeSlots::applyTransform>,
                          KymVeldWarpFlag<KymVeldWarpNodeSlots::ownRange>,
                          EnumPropImpl<SlotTag<KymVeldWarpNodeSlots::blending>>>,
          DynamicPropTypes<FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::upX>>,
                           FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::upY>>,
                           FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::upZ>>,
                           FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::time>>,
                           FloatPropImpl<SlotTag<KymVeldWarpNodeSlots::offset>>,
                           IntPropImpl<SlotTag<KymVeldWarpNodeSlots::segment>>>> {
public:
    using Slots = KymVeldWarpNodeSlots;
    static constexpr const char* key = "kym.veld.warp";
    static constexpr std::uint16_t version = 4;
    using Requirement = Support::GlVersion<2, 1, 0>;

    KymVeldWarpNode();
    ~KymVeldWarpNode() override;

    const char* label() const override { return key; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return version; }
    // Records before version 4 hold the subsets of the version table.
    void readProps(DemoReader& reader, std::uint16_t storedVersion) override;
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    void preload() override;
    void createResources() override;
    void releaseResources() override;
    void staticPropChanged(StaticProperty* property) override;
    void drawScene(SceneState& state) override;

    FileProp& curveFile() { return *typedStaticProp<Slots::curveFile>(); }
    LayersProp& curveLayers() { return *typedStaticProp<Slots::curveLayers>(); }
    IntPropBase& curveIndex() { return *typedStaticProp<Slots::curveIndex>(); }
    FileProp& meshFile() { return *typedStaticProp<Slots::meshFile>(); }
    LayersProp& meshLayers() { return *typedStaticProp<Slots::meshLayers>(); }
    IntPropBase& meshIndex() { return *typedStaticProp<Slots::meshIndex>(); }
    Kym::MaterialMapPropBase& materialMap() { return *typedStaticProp<Slots::materialMap>(); }
    auto& tolerance() { return *typedStaticProp<Slots::tolerance>(); }
    EnumProp& frameMode() { return *typedStaticProp<Slots::frameMode>(); }
    template <std::uint32_t Slot> BoolPropBase& flag() { return *typedStaticProp<Slot>(); }
    EnumProp& blending() { return *typedStaticProp<Slots::blending>(); }
    template <std::uint32_t Slot> FloatPropBase& number() { return *typedDynamicProp<Slot>(); }
    IntPropBase& segment() { return *typedDynamicProp<Slots::segment>(); }
    InputImpl<SinkImpl<StreamType_matrix, MatrixSource>>& matrixInput() {
        return *typedInput<Slots::matrix>();
    }
    SceneShaderInput& shaderInput() { return *typedInput<Slots::shaders>(); }

    const Kym::MeshInstance& instance() const { return instance_; }
    const Kym::CurveInstance& curve() const { return curve_; }
    const CurvePath& path() const { return path_; }
    const std::shared_ptr<Ky::HwBuffer>& warpBuffer() const { return warpBuffer_; }
    const Kym::RangePrograms& programs() const { return programs_; }

    // The bank programs' switches: per-vertex matrices, the node's skinning, and only the colour,
    // tangent and bump layers.
    Kym::RangeDrawSwitches switches();

    // The matrix input's transform times, when asked, the mesh object's placement; the identity
    // without a mesh.
    Matrix4 modelMatrix();

private:
    void reloadMesh();
    void evaluateAnimation();
    void createWarpBuffer();
    void updateMesh(const Matrix4& model);
    void prepareSinks(const SceneState& state);
    void drawRanges(SceneState& state);
    const Kym::Mesh* mesh() const { return instance_.mesh(); }

    Kym::CurveInstance curve_;
    Kym::MeshInstance instance_;
    CurvePath path_;
    std::shared_ptr<Ky::HwBuffer> warpBuffer_;
    Kym::RangePrograms programs_;
    float lastTime_ = 0;
    float lastOffset_ = 0;
    Matrix4 lastModel_ = identityMatrix4;
    std::int32_t lastSegment_ = 0;
};

// Registers "kym.veld.warp" and lists it in the unnamed category.
void registerKymVeldWarpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
