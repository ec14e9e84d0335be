#pragma once
// The per-vertex path frames of the warp node: for every vertex of a mesh, the frame of the path
// at the distance its z gives (after skinning and the model matrix), written as a 4x3 matrix
// record of 12 floats (the columns X, Y, Z and O, three floats each) that a bank program with the
// per-vertex-matrix option applies after skinning. No GL: the node maps its buffer and hands the
// records here. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/kym/file/records.h"
#include "effect/kym/scene/curve_path.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Kyed::Effect {

// Floats of one record, and its bytes.
constexpr std::size_t warpRecordFloats = 12;
constexpr std::size_t warpRecordBytes = 4 * warpRecordFloats;

// How the records are computed.
struct WarpSettings {
    PathFrameMode mode = PathFrameMode::frenet; // upVector or frenet
    Vector3 up{0, 0, 1};                        // unit length (up-vector mode)
    float distance = 0;                         // the path offset times the path length
    bool skinning = true;                       // skin the positions of a mesh with bones
    Matrix4 model = identityMatrix4;
};

// Where a vertex's bone bytes and weights lie (in floats from the vertex's first slot); none for
// a mesh without bones.
struct SkinSlots {
    explicit SkinSlots(const Kym::Mesh& mesh);
    bool skinned = false;
    std::uint32_t indexSlot = 0;
    std::uint32_t weightSlot = 0;
};

// Sum over the four influences of weight x (B x (x, y, z, 1)), B the 12-float skin matrix of the
// bone byte; influences whose byte has no matrix in skin count for nothing.
inline Vector3 skinnedPosition(const float* vertex, const SkinSlots& slots,
                               const std::vector<float>& skin) {
    std::uint8_t bones[4];
    std::memcpy(bones, vertex + slots.indexSlot, 4);
    const float* weights = vertex + slots.weightSlot;
    const std::size_t matrices = skin.size() / 12;
    const float x = vertex[0], y = vertex[1], z = vertex[2];
    Vector3 result = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        if (bones[k] >= matrices)
            continue;
        const float* b = skin.data() + 12 * std::size_t{bones[k]};
        const float w = weights[k];
        for (int r = 0; r < 3; ++r)
            result[r] += w * (b[r] * x + b[3 + r] * y + b[6 + r] * z + b[9 + r]);
    }
    return result;
}

// The records of every vertex of the mesh into out (warpRecordFloats a vertex), over a path of
// positive length.
void writeWarpRecords(const Kym::Mesh& mesh, const std::vector<float>& skin,
                      const CurvePath& path, const WarpSettings& settings, float* out);

} // namespace Kyed::Effect
