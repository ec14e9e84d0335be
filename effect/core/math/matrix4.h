#pragma once
// 4x4 matrices of floats in OpenGL's order (column-major): the element in row r and column c sits
// at index 4c + r, so a translation occupies indices 12, 13 and 14. Products compose the way the
// fixed-function calls do: multiplying A onto the right of m (m := m x A) makes A reach a vertex
// first. All arithmetic is single precision.

#include <array>
#include <cmath>
#include <cstddef>

namespace Kyed::Effect {

using Matrix4 = std::array<float, 16>;
using Vector3 = std::array<float, 3>;

constexpr Matrix4 identityMatrix4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

enum class CoordinateAxis : int { x, y, z };

// The vector with value on the given axis and rest on the other two.
constexpr Vector3 axisVector(CoordinateAxis axis, float value, float rest) {
    Vector3 result = {rest, rest, rest};
    result[static_cast<int>(axis)] = value;
    return result;
}

// Degrees to radians: pi / 180 in single precision.
constexpr float degreesToRadians = 0.017453292f;

// m := m x a, in place. Column j of the result is the sum over k of a(k, j) times column k of m,
// every term included, so a non-finite value in a column of m reaches every result column that
// reads it.
void multiplyRight(float m[16], const Matrix4& a);

// a x b.
Matrix4 product(const Matrix4& a, const Matrix4& b);

// The identity with (x, y, z) in the fourth column.
Matrix4 translationMatrix(float x, float y, float z);
// The diagonal (x, y, z, 1).
Matrix4 scaleMatrix(float x, float y, float z);

// A matrix given by the rows of its upper-left 3x3 block; fourth row and column (0, 0, 0, 1).
Matrix4 matrixFromRows(const std::array<float, 9>& rows);

// Whether every one of count values is a finite number.
inline bool allFinite(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

template <std::size_t N> bool allFinite(const std::array<float, N>& values) {
    return allFinite(values.data(), N);
}

} // namespace Kyed::Effect
