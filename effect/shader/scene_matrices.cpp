/*
 * Derives inverses and normal transforms from one set of cofactors. affineInverse scales them by a
 * true division and lays them out as rows; normalTransform uses fast estimates and keeps them as
 * columns, which yields the transposed inverse. Neither tests the determinant, so a matrix whose
 * determinant is zero gives infinities or NaNs.
 */
#include "effect/shader/scene_matrices.h"

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Kyed::Effect::Util {

namespace {

struct Vec {
    float x, y, z;
};

Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec column(const float m[16], int c) {
    return {m[4 * c], m[4 * c + 1], m[4 * c + 2]};
}

// The cofactor matrix of the upper-left 3x3 A by columns: a1 x a2, a2 x a0, a0 x a1 for A's
// columns a0, a1, a2. Its columns divided by det A are the rows of A^-1.
struct Cofactors {
    Vec columns[3];
    float determinant;
};

Cofactors cofactors(const float m[16]) {
    const Vec a0 = column(m, 0);
    const Vec a1 = column(m, 1);
    const Vec a2 = column(m, 2);
    Cofactors result{{cross(a1, a2), cross(a2, a0), cross(a0, a1)}, 0};
    // Expanding along the first column reuses a1 x a2, already computed above.
    result.determinant = dot(a0, result.columns[0]);
    return result;
}

float reciprocalEstimate(float value) {
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(value)));
#else
    return 1.0f / value;
#endif
}

float reciprocalSqrtEstimate(float value) {
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
#else
    return 1.0f / std::sqrt(value);
#endif
}

} // namespace

void multiplyMatrices(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    }
}

void affineInverse(const float matrix[16], float out[16]) {
    const Cofactors cof = cofactors(matrix);
    const float inverseDeterminant = 1.0f / cof.determinant;
    // All that is read from matrix has been copied out by this point, so out may be the same
    // array.
    const Vec translation = column(matrix, 3);
    for (int r = 0; r < 3; ++r) {
        // For a scale by 2 with translation (6, 0, 0) the first cofactor column is (4, 0, 0) and
        // the determinant 8, so out[0] is 0.5 and out[12] is -24 / 8 = -3.
        const Vec row = cof.columns[r];
        out[r] = row.x * inverseDeterminant;
        out[4 + r] = row.y * inverseDeterminant;
        out[8 + r] = row.z * inverseDeterminant;
        out[12 + r] = -dot(row, translation) * inverseDeterminant;
        out[4 * r + 3] = 0;
    }
    out[15] = 1;
}

NormalTransform normalTransform(const float modelview[16]) {
    const Cofactors cof = cofactors(modelview);
    const float inverseDeterminant = reciprocalEstimate(cof.determinant);
    NormalTransform result{};
    for (int c = 0; c < 3; ++c) {
        result.matrix[3 * c] = cof.columns[c].x * inverseDeterminant;
        result.matrix[3 * c + 1] = cof.columns[c].y * inverseDeterminant;
        result.matrix[3 * c + 2] = cof.columns[c].z * inverseDeterminant;
    }
    // The third column of A^-1 is the third row of (A^-1)^T.
    const Vec third{result.matrix[2], result.matrix[5], result.matrix[8]};
    // Under a uniform scale by 2, third is about (0, 0, 0.5), its squared length 0.25, and the
    // scale comes out near 2.
    result.scale = reciprocalSqrtEstimate(dot(third, third));
    return result;
}

} // namespace Kyed::Effect::Util
