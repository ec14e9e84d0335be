#pragma once
// Drawing the material ranges of model-mesh instances, shared by the nodes that draw kym meshes:
// the programs prepared per range (from the shader bank for the material's settings, the mesh's
// texture layers and the state's lights, or from a scene-shader source that the node's material
// map picks among the sinks of its scene-shader input), the bounding-box culling and the draw of
// one instance with one glDrawElements per range through the model-mesh providers.
//
// A node keeps one RangePrograms, rebuilds it (forced after a reload, an input or a material-map
// change; otherwise only when the state's light key changed or an external source's revision
// moved) and draws its instances inside a RangeDrawingState. Main thread only.

#include "effect/core/graph/input_impl.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state_key.h"
#include "effect/core/streams/scene_shader_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/util/texture_bindings_guard.h"
#include "effect/kym/scene/mesh_instance.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kyed::Effect::Kym {

class MaterialMapPropBase;

using SceneShaderSink = SinkImpl<StreamType_scene_shader, SceneShaderSource>;
using SceneShaderInput = InputImpl<SceneShaderSink>;
using MeshInstances = std::vector<std::unique_ptr<MeshInstance>>;

// Where the programs of a material come from: the sink of the input that the material map names
// for the material's name (wrapped into the sink count), when that sink has a source.
struct RangeShaderSources {
    SceneShaderInput* input;
    const MaterialMapPropBase* materialMap;

    // The external source of the material; null when the bank (or the material's own program)
    // serves it.
    SceneShaderSource* sourceFor(const Material& material) const;
};

// Bit k: texture layers of LayerKind k switch their bank option on.
constexpr std::uint32_t layerKindBit(std::int32_t kind) {
    return std::uint32_t(1) << kind;
}
constexpr std::uint32_t allLayerKinds = 0xFFFFFFFF;

// The node switches that shape the programs and the draw.
struct RangeDrawSwitches {
    bool applyMaterial = true; // material settings onto an external source's options
    bool skinning = true;      // programs get the mesh's bone count; skinned meshes are not culled
    bool cull = true;          // meshes outside the clip volume are skipped
    bool drawSkeleton = false; // the bones of skinned meshes over them
    bool lampTest = true;      // meshes light-mapped by the state's current lamp are skipped
    bool perVertexMatrix = false; // bank programs take a matrix per vertex
    std::uint32_t layerKinds = allLayerKinds; // the texture-layer kinds that set options
};

// The bank options for a range's texture layers of the kinds in the mask, light maps found among
// the state's lights; a slot missing from the range's list counts as no texture.
void applyTextureLayers(ShaderBank::Options& options, const Mesh& mesh, const MaterialRange& range,
                        const SceneState& state, std::uint32_t kinds = allLayerKinds);

class RangePrograms {
public:
    struct ShaderEntry {
        Util::ScenePrograms programs;
        std::uint16_t revision = 0; // of the external source; 0 for bank programs
    };

    // Forced: takes the state's light key and builds every range's set, storing the complete ones
    // (an incomplete set removes the range's entry). Not forced: the same when the light key
    // changed; otherwise refreshes only the ranges whose external source moved its revision.
    void rebuild(const MeshInstances& instances, const RangeShaderSources& sources,
                 const RangeDrawSwitches& switches, const SceneState& state, bool force);
    // Renewed: empties the entries and rebuilds forced; otherwise rebuilds not forced.
    void update(const MeshInstances& instances, const RangeShaderSources& sources,
                const RangeDrawSwitches& switches, const SceneState& state, bool renew);
    // The same for the one instance.
    void rebuild(const MeshInstance& instance, const RangeShaderSources& sources,
                 const RangeDrawSwitches& switches, const SceneState& state, bool force);
    // Empties the entries; after a reload no range address may find an old program.
    void clear() { entries_.clear(); }
    const ShaderEntry* entry(const MaterialRange& range) const;
    std::size_t size() const { return entries_.size(); }

    // Draws the instance in the state: nothing without GL buffers, for a mesh lit through a light
    // map of the state's current lamp, or outside the clip volume (when culling applies); model
    // (when given) multiplies onto the state's view for the draw. manageCulling sets face culling
    // per material.
    void drawInstance(const MeshInstance& instance, const RangeShaderSources& sources,
                      const RangeDrawSwitches& switches, SceneState& state, const Matrix4* model,
                      bool manageCulling) const;

private:
    // Takes the state's light key when forced or when it changed; true then.
    bool takeLightKey(const SceneState& state, bool force);
    // Every range of the mesh when all is set, otherwise the ranges whose source moved.
    void rebuildMesh(const Mesh* mesh, const RangeShaderSources& sources,
                     const RangeDrawSwitches& switches, const SceneState& state, bool all);
    static SceneShaderSource* sourceFor(const MaterialRange& range,
                                        const RangeShaderSources& sources);
    Util::ScenePrograms bankPrograms(const Material& material, const Mesh& mesh,
                                     const MaterialRange& range, const RangeDrawSwitches& switches,
                                     const SceneState& state) const;
    Util::ScenePrograms externalPrograms(SceneShaderSource& source, const Material& material,
                                         const Mesh& mesh, const MaterialRange& range,
                                         const RangeDrawSwitches& switches,
                                         const SceneState& state) const;

    std::unordered_map<const MaterialRange*, ShaderEntry> entries_{10};
    SceneStateKey lightKey_;
};

// The colour-pass blending of a model node: mode 1 alpha, 2 additive set the blend function,
// enable blending and switch depth writes off; true then. Any other mode changes nothing.
bool applyNodeBlending(std::int32_t mode);

// What drawing ranges changes, put back when it goes (also on an exception): the depth write
// mask, the blend enable, the element-array and array buffer bindings, face culling, then the
// texture bindings, the active unit and the program. The blend function is not saved.
class RangeDrawingState {
public:
    RangeDrawingState();
    ~RangeDrawingState();
    RangeDrawingState(const RangeDrawingState&) = delete;
    RangeDrawingState& operator=(const RangeDrawingState&) = delete;

private:
    TextureBindingsGuard textures_;
    bool depthMask_;
    bool blend_;
    std::uint32_t elementArrayBuffer_;
    std::uint32_t arrayBuffer_;
    bool cullFace_;
};

} // namespace Kyed::Effect::Kym
