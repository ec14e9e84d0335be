/*
 * Bends a mesh along a curve by giving each vertex its own matrix. The vertex is skinned first if
 * its mesh has usable bone data, then its z picks the place on the path, and the frame found there
 * is combined with the model matrix into one record.
 */
#include "effect/kym/draw/warp_records.h"

#include "effect/kym/draw/mesh_attrib_provider.h"

namespace Kyed::Effect {

SkinSlots::SkinSlots(const Kym::Mesh& mesh) {
    const Kym::MeshVertexLayout layout(mesh);
    // The four weights must fit inside the vertex: a byte offset of 32 is slot 8, so the stride
    // must be at least 12 floats.
    skinned = mesh.boneCount != 0 && layout.boneFloats != 0 &&
              layout.boneWeightOffset() / 4 + 4 <= mesh.stride;
    indexSlot = layout.boneIndexOffset() / 4;
    weightSlot = layout.boneWeightOffset() / 4;
}

void writeWarpRecords(const Kym::Mesh& mesh, const std::vector<float>& skin,
                      const CurvePath& path, const WarpSettings& settings, float* out) {
    const std::size_t count = mesh.vertexCount();
    const std::size_t stride = mesh.stride;
    const SkinSlots slots(mesh);
    const bool skinned = settings.skinning && slots.skinned;
    const Matrix4& m = settings.model;
    const bool identity = m == identityMatrix4;
    for (std::size_t v = 0; v < count; ++v, out += warpRecordFloats) {
        const float* vertex = mesh.vertices.data() + v * stride;
        const Vector3 p = skinned ? skinnedPosition(vertex, slots, skin)
                                  : Vector3{vertex[0], vertex[1], vertex[2]};
        if (identity) {
            const PathFrame f =
                path.frame(settings.mode, p[2] + settings.distance, 0, p[2], settings.up);
            const Vector3* columns[4] = {&f.x, &f.y, &f.z, &f.origin};
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    out[3 * c + r] = (*columns[c])[r];
            continue;
        }
        const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        // The model matrix acts on the vertex first, then the path frame.
        const Matrix4 placed = product(path.frame(settings.mode, z + settings.distance, 0, z,
                                                  settings.up)
                                           .matrix(),
                                       m);
        // Drops the fourth row of each column: the origin goes from placed[12..14] to out[9..11].
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                out[3 * c + r] = placed[4 * c + r];
    }
}

} // namespace Kyed::Effect
