#pragma once
// The normal matrix that the basic uniform provider derives from a scene state's modelview,
// column-major as GL and the scene state hold it (element (row r, column c) at [3c + r]). Products
// and inverses of 4x4 matrices are the core's (effect/core/math/).

namespace Kyed::Effect::Util {

constexpr float identityMatrix3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// How normals are transformed under a modelview with upper-left 3x3 A.
struct NormalTransform {
    // (A^-1)^T, column-major 3x3, from A's cofactors divided by det A.
    float matrix[9];
    // 1 / |third column of A^-1|: the factor that brings a transformed unit z back to length 1.
    float scale;
};

// The reciprocal of det A and the reciprocal square root of the scale are the processor's fast
// estimates (about 12 bits), as the shaders' normal scaling expects.
NormalTransform normalTransform(const float modelview[16]);

} // namespace Kyed::Effect::Util
