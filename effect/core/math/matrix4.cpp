/*
 * Multiplies column-major matrices and builds simple ones by overwriting entries of the identity.
 */
#include "effect/core/math/matrix4.h"

#include <algorithm>

namespace Kyed::Effect {

void multiplyRight(float m[16], const Matrix4& a) {
    // A separate buffer is needed because each entry reads a whole row of m, which writing in
    // place would already have changed. It also allows a to be m itself.
    float result[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            result[4 * c + r] = m[r] * a[4 * c] + m[4 + r] * a[4 * c + 1] +
                                m[8 + r] * a[4 * c + 2] + m[12 + r] * a[4 * c + 3];
        }
    }
    std::copy(result, result + 16, m);
}

Matrix4 product(const Matrix4& a, const Matrix4& b) {
    Matrix4 result = a;
    multiplyRight(result.data(), b);
    return result;
}

namespace {

// The identity with x, y and z at the indices of the first, first + step and first + 2 step.
Matrix4 identityWith(int first, int step, float x, float y, float z) {
    Matrix4 result = identityMatrix4;
    result[first] = x;
    result[first + step] = y;
    result[first + 2 * step] = z;
    return result;
}

} // namespace

Matrix4 translationMatrix(float x, float y, float z) {
    return identityWith(12, 1, x, y, z);
}

Matrix4 scaleMatrix(float x, float y, float z) {
    // A step of 5 walks the diagonal: indices 0, 5 and 10.
    return identityWith(0, 5, x, y, z);
}

Matrix4 matrixFromRows(const std::array<float, 9>& rows) {
    Matrix4 result = identityMatrix4;
    for (int r = 0; r < 3; ++r) {
        // Turns row order into column order: rows[1], in row 0 and column 1, lands at index 4.
        for (int c = 0; c < 3; ++c)
            result[4 * c + r] = rows[3 * r + c];
    }
    return result;
}

} // namespace Kyed::Effect
