#pragma once
// The vertex layout of a model mesh and the attribute provider that points a bank or material
// program's attributes into it. A vertex is F interleaved 32-bit slots (F = the mesh's stride):
// position (3 floats, byte 0), normal (3 floats, byte 12), two texture coordinates per uv layer
// in layer order (byte 24 + 8 k for layer k), a tangent of the remaining T floats, and, when the
// mesh has bones, four bone-index bytes in one slot followed by four weights.

#include "effect/kym/scene/mesh_instance.h"
#include "effect/shader/attrib_provider.h"

#include <cstdint>

namespace Kyed::Effect {
struct SceneState;
}

namespace Kyed::Effect::Kym {

struct MeshVertexLayout {
    static constexpr std::uint32_t uvOffset = 24; // byte offset of the first uv layer

    explicit MeshVertexLayout(const Mesh& mesh);

    std::uint32_t stride;        // bytes a vertex: 4 F
    std::uint32_t uvFloats;      // 2 L for L uv layers
    std::uint32_t boneFloats;    // 5 with bones, else 0
    std::uint32_t tangentFloats; // F - 6 - 2 L - boneFloats, 0 when the stride leaves none

    std::uint32_t layerOffset(int layer) const { return uvOffset + 8 * std::uint32_t(layer); }
    std::uint32_t tangentOffset() const { return uvOffset + 4 * uvFloats; }
    std::uint32_t boneIndexOffset() const { return uvOffset + 4 * (uvFloats + tangentFloats); }
    std::uint32_t boneWeightOffset() const { return boneIndexOffset() + 4; }
};

// Points each attribute the mesh holds at the vertex buffer the caller has bound, enabling its
// array through glStateCache: one glVertexAttribPointer per attribute supplied. Made on the
// caller's stack for one material range (every range of a mesh shares its vertex layout).
class MeshAttribProvider : public ShaderBank::MaxAttribProvider {
public:
    MeshAttribProvider(const MeshInstance& instance, const MaterialRange& range,
                       const SceneState& sceneState);

    const MeshVertexLayout& layout() const { return layout_; }

    std::uint32_t vertex(std::uint32_t location) override;
    std::uint32_t normal(std::uint32_t location) override;
    std::uint32_t tangent(std::uint32_t location) override;
    std::uint32_t texCoord(std::uint32_t location) override;
    std::uint32_t normalCoord(std::uint32_t location) override;
    std::uint32_t tangentCoord(std::uint32_t location) override;
    std::uint32_t bumpCoord(std::uint32_t location) override;
    std::uint32_t boneIndices(std::uint32_t location) override;
    std::uint32_t boneWeights(std::uint32_t location) override;
    std::uint32_t ambientCoord(std::uint32_t location) override;
    std::uint32_t allLightCoord(std::uint32_t location) override;
    std::uint32_t auxMapCoord(std::uint32_t location, std::uint32_t index) override;
    std::uint32_t lightMapCoord(std::uint32_t location, std::uint32_t light) override;

private:
    std::uint32_t pointAt(std::uint32_t location, std::int32_t size, std::uint32_t type,
                          std::uint32_t offset) const;
    // Two floats at the layer's offset; nothing for a missing layer.
    std::uint32_t layerCoord(std::uint32_t location, int layer) const;

    const MeshInstance* instance_;
    const SceneState* sceneState_;
    MeshVertexLayout layout_;
};

} // namespace Kyed::Effect::Kym
