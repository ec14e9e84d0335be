/*
 * Inverts transformation matrices in two steps: first the upper-left block, by transposing or by
 * cofactors, then the translation, which a shared helper carries back through the inverted block.
 */
#include "effect/core/math/matrix_inverses.h"

#include <utility>

namespace Kyed::Effect {

namespace {

// The fourth column for an inverse block b and the translation (x12, x13, x14) it undoes.
void carryTranslationBack(Matrix4& b, float tx, float ty, float tz) {
    // Reads the first three columns of b, so the inverse block must be complete before this runs.
    // With an identity block, a translation of (3, 0, 0) becomes (-3, 0, 0).
    for (int r = 0; r < 3; ++r)
        b[12 + r] = -(tx * b[r] + ty * b[4 + r] + tz * b[8 + r]);
    b[15] = 1;
}

} // namespace

Matrix4 rigidInverse(const Matrix4& x) {
    Matrix4 result = x;
    // The three swaps transpose the block in place; the diagonal stays.
    std::swap(result[1], result[4]);
    std::swap(result[2], result[8]);
    std::swap(result[6], result[9]);
    result[3] = 0;
    result[7] = 0;
    result[11] = 0;
    carryTranslationBack(result, x[12], x[13], x[14]);
    return result;
}

Matrix4 affineInverse(const Matrix4& x) {
    const float det = x[0] * (x[5] * x[10] - x[6] * x[9]) - x[4] * (x[1] * x[10] - x[2] * x[9]) +
                      x[8] * (x[1] * x[6] - x[2] * x[5]);
    const float inv = 1 / det;
    // Listed column by column. For a scale of 2 along x, det is 2, inv is 0.5 and the first entry
    // is (1 * 1 - 0) * 0.5 = 0.5.
    Matrix4 result = {(x[5] * x[10] - x[9] * x[6]) * inv,
                      (x[9] * x[2] - x[10] * x[1]) * inv,
                      (x[6] * x[1] - x[5] * x[2]) * inv,
                      0,
                      (x[6] * x[8] - x[10] * x[4]) * inv,
                      (x[0] * x[10] - x[8] * x[2]) * inv,
                      (x[4] * x[2] - x[0] * x[6]) * inv,
                      0,
                      (x[9] * x[4] - x[5] * x[8]) * inv,
                      (x[1] * x[8] - x[0] * x[9]) * inv,
                      (x[0] * x[5] - x[4] * x[1]) * inv,
                      0,
                      0,
                      0,
                      0,
                      1};
    carryTranslationBack(result, x[12], x[13], x[14]);
    return result;
}

} // namespace Kyed::Effect
