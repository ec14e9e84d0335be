#pragma once
// "kym-scene": the scene source that draws the meshes of a model file. It keeps one mesh instance
// per mesh on its layers, poses them from the file's animation at its time (a fraction of a
// timeline segment, or of each mesh's own key range), and draws every material range with a
// program of the shader bank or of a scene-shader source that its material map picks among the
// sinks of its input. It draws in every pass: the preparation pass builds the programs, depth and
// variance passes skip blended nodes, colour passes blend as asked. A file that fails to load
// leaves the node empty with the error in the log.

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
#include "effect/core/streams/scene_source.h"
#include "effect/kym/draw/range_drawing.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct KymSceneNodeSlots {
    enum StaticProps : std::uint32_t {
        file,
        layers,
        materialMap,
        applyMaterial,  // material settings onto external scene shaders
        applyTransform, // each mesh object's animated placement
        skinning,
        blending,       // 0 none, 1 alpha, 2 additive (colour passes)
        opaqueInEnvironment, // no blending while an environment map is drawn
        ownRange,       // time over each mesh's own key range instead of a timeline segment
        cull,
        drawSkeleton,
    };
    enum DynamicProps : std::uint32_t { time, segment };
    enum Inputs : std::uint32_t { shaders };
};

template <std::uint32_t Slot> using KymSceneFlag = BoolPropImpl<SlotTag<Slot>>;

class KymSceneNode
    : public NodeImpl<
          SceneSource, InputTypes<Kym::SceneShaderSink>,
          StaticPropTypes<FilePropImpl<SlotTag<KymSceneNodeSlots::file>>,
                          LayersPropImpl<SlotTag<KymSceneNodeSlots::layers>>,
                          Kym::MaterialMapPropImpl<SlotTag<KymSceneNodeSlots::materialMap>>,
                          KymSceneFlag<KymSceneNodeSlots::applyMaterial>,
                          KymSceneFlag<KymSceneNodeSlots::applyTransform>,
                          KymSceneFlag<KymSceneNodeSlots::skinning>,
                          EnumPropImpl<SlotTag<KymSceneNodeSlots::blending>>,
                          KymSceneFlag<KymSceneNodeSlots::opaqueInEnvironment>,
                          KymSceneFlag<KymSceneNodeSlots::ownRange>,
                          KymSceneFlag<KymSceneNodeSlots::cull>,
                          KymSceneFlag<KymSceneNodeSlots::drawSkeleton>>,
          DynamicPropTypes<FloatPropImpl<SlotTag<KymSceneNodeSlots::time>>,
                           IntPropImpl<SlotTag<KymSceneNodeSlots::segment>>>> {
public:
    static constexpr const char* key = "kym-scene";
    static constexpr std::uint16_t version = 10;
    using Requirement = Support::GlVersion<2, 1, 0>;

    KymSceneNode();

    const char* label() const override { return "kym.mesh"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return version; }
    // Records before version 10 hold the subsets of the version table.
    void readProps(DemoReader& reader, std::uint16_t storedVersion) override;
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    void preload() override;
    void createResources() override;
    void releaseResources() override;
    void staticPropChanged(StaticProperty* property) override;
    void drawScene(SceneState& state) override;

    Kym::SceneShaderInput& shaderInput() { return *typedInput<KymSceneNodeSlots::shaders>(); }
    FileProp& file() { return *typedStaticProp<KymSceneNodeSlots::file>(); }
    LayersProp& layers() { return *typedStaticProp<KymSceneNodeSlots::layers>(); }
    Kym::MaterialMapPropBase& materialMap() {
        return *typedStaticProp<KymSceneNodeSlots::materialMap>();
    }
    EnumProp& blending() { return *typedStaticProp<KymSceneNodeSlots::blending>(); }
    template <std::uint32_t Slot> BoolPropBase& flag() { return *typedStaticProp<Slot>(); }
    FloatPropBase& time() { return *typedDynamicProp<KymSceneNodeSlots::time>(); }
    IntPropBase& segment() { return *typedDynamicProp<KymSceneNodeSlots::segment>(); }

    const Kym::MeshInstances& instances() const { return instances_; }
    const Kym::RangePrograms& programs() const { return programs_; }

private:
    void reload();
    void evaluateAnimation();
    Kym::RangeShaderSources sources();
    Kym::RangeDrawSwitches switches();

    Kym::MeshInstances instances_;
    Kym::RangePrograms programs_;
    bool dirty_ = false;
};

// Registers "kym-scene" and lists it in the unnamed category.
void registerKymSceneNode(NodeRegistry& registry);

} // namespace Kyed::Effect
