#pragma once
// The matrices that the basic uniform provider derives from a scene state's modelview, all
// column-major as GL and the scene state hold them (element (row r, column c) at [4c + r]).

namespace Kyed::Effect::Util {

constexpr float identityMatrix3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr float identityMatrix4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out = a x b. out may not alias a or b.
void multiplyMatrices(const float a[16], const float b[16], float out[16]);

// The inverse of an affine matrix: A^-1 for its upper-left 3x3 A, -(A^-1 t) for its translation
// t and the last row (0, 0, 0, 1).
void affineInverse(const float matrix[16], float out[16]);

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
