#pragma once
// "reflect.kym": a planar mirror placed in a model file. It passes its scene input through, but in
// a colour pass first draws it once more reflected across the plane of the first triangle of a
// mesh of the file (a floor, a water surface), placed by the mesh object's animation at the
// node's time over the scene's timeline; then it clears the depth buffer and draws the scene
// normally over the reflection. No clip plane and no stencil: the reflection shows wherever the
// normal pass leaves the picture uncovered or blends with it.
//
// The mirror is left out while the eye is behind the triangle (seen clockwise), inside another
// mirror's reflection, while an environment map is drawn, in depth and shadow passes, and when the
// mesh has no faces or its first range none. An empty path or a file that fails to load (the
// text goes to the log) keeps the mesh bound before.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/file_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/sink.h"
#include "effect/kym/scene/indexed_binding.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct KymReflectNodeSlots {
    enum Inputs : std::uint32_t { scene };
    enum StaticProps : std::uint32_t { file, layers, meshIndex };
    enum DynamicProps : std::uint32_t { time };
};

class KymReflectNode
    : public NodeImpl<SceneSource, InputTypes<SinkImpl<StreamType_scene, SceneSource>>,
                      StaticPropTypes<FilePropImpl<SlotTag<KymReflectNodeSlots::file>>,
                                      LayersPropImpl<SlotTag<KymReflectNodeSlots::layers>>,
                                      IntPropImpl<SlotTag<KymReflectNodeSlots::meshIndex>>>,
                      DynamicPropTypes<FloatPropImpl<SlotTag<KymReflectNodeSlots::time>>>> {
public:
    static constexpr const char* key = "reflect.kym";

    // One scene sink; no file, every layer, mesh 0, time 0.
    KymReflectNode();

    const char* label() const override { return key; }
    void collectFiles(std::set<std::string>& files) override;
    void init() override;
    // Any change: loads the file again and binds the mesh at the index among the meshes on the
    // layers, unless the path is empty or the load fails.
    void staticPropChanged(StaticProperty* property) override;
    // The mirrored pass when it is due, then the normal pass.
    void drawScene(SceneState& state) override;

    FileProp& file() { return *typedStaticProp<KymReflectNodeSlots::file>(); }
    LayersProp& layers() { return *typedStaticProp<KymReflectNodeSlots::layers>(); }
    IntPropBase& meshIndex() { return *typedStaticProp<KymReflectNodeSlots::meshIndex>(); }
    FloatPropBase& time() { return *typedDynamicProp<KymReflectNodeSlots::time>(); }

    // The mirror's mesh object with its current channel values.
    const Kym::ObjectRef& mirror() const { return mirror_.instance(); }

    // The mirror matrix across the plane of the bound mesh's first triangle, placed by its object,
    // in world space; false (reflection untouched) when no mirror can be drawn: nothing bound, no
    // faces, or the triangle not facing the eye of the model-view.
    bool reflection(const float modelview[16], float reflection[16]) const;

private:
    void evaluate();

    Kym::MeshBinding mirror_;
};

// Registers "reflect.kym" and lists it in the unnamed category.
void registerKymReflectNode(NodeRegistry& registry);

} // namespace Kyed::Effect
