#pragma once
// A rotation as the rotation nodes hand it on: up to three turns, each by an angle in degrees
// about a unit axis, optionally performed about a pivot point instead of the origin. The same
// steps give the node's matrix (for transform) and its fixed-function calls (for apply), so the
// two always agree.

#include "effect/core/math/matrix4.h"

#include <array>
#include <cstdint>

namespace Kyed::Effect {

struct RotationSteps {
    struct Turn {
        float degrees;
        Vector3 axis; // a unit vector
    };

    std::array<Turn, 3> turns{};
    std::uint32_t turnCount = 0;
    Vector3 pivot{};
    bool aboutPivot = false;
    // Whether apply leaves out the turns by 0 degrees (either sign).
    bool skipsZeroTurns = false;

    void addTurn(float degrees, const Vector3& axis) { turns[turnCount++] = {degrees, axis}; }

    // T(pivot) x turn 1 x ... x turn n x T(-pivot); the identity without turns and pivot.
    Matrix4 matrix() const;
    // m := m x matrix(); m unchanged without turns and pivot.
    void transform(float m[16]) const;
    // The same multiplied onto the current GL matrix: glTranslatef(pivot), glRotatef per turn,
    // glTranslatef(-pivot). Without turns and pivot it makes no GL call.
    void apply() const;
};

// One turn by degrees about the direction of axis; no turn at all (the identity) when the angle
// is not finite or the axis is zero or not finite.
RotationSteps singleTurn(float degrees, const Vector3& axis);

// The orders of the three Euler angles: xyz multiplies Rx x Ry x Rz (a vertex turns about z
// first), zyx Rz x Ry x Rx (a vertex turns about x first).
enum class EulerOrder { xyz, zyx };

// The three turns by degrees[0] about x, degrees[1] about y and degrees[2] about z, in the given
// order; apply leaves out the zero angles. The identity when an angle is not finite.
RotationSteps eulerTurns(const Vector3& degrees, EulerOrder order);

// steps performed about pivot; the identity when there is no turn or the pivot is not finite.
RotationSteps aboutPivot(RotationSteps steps, const Vector3& pivot);

} // namespace Kyed::Effect
