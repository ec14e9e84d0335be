/*
 * Turns a short list of axis and angle turns into one matrix or into a run of fixed-function GL
 * calls. singleTurn and eulerTurns fill the list and aboutPivot adds the pivot; matrix and apply
 * then walk the same list in the same order, so a change to one has to be made in the other.
 */
#include "effect/nodes/flow/rotation_steps.h"

#include "effect/core/math/rotation_matrix.h"
#include "gfx/binding/gl_api.h"

#include <cmath>

namespace Kyed::Effect {

Matrix4 RotationSteps::matrix() const {
    Matrix4 result = aboutPivot ? translationMatrix(pivot[0], pivot[1], pivot[2]) : identityMatrix4;
    for (std::uint32_t i = 0; i < turnCount; ++i)
        multiplyRight(result.data(), rotationMatrix(turns[i].degrees, turns[i].axis));
    // A vertex meets the rightmost factor first: with pivot (1, 0, 0), the point (1, 0, 0) moves
    // to the origin, stays there through the turns and comes back to (1, 0, 0).
    if (aboutPivot)
        multiplyRight(result.data(), translationMatrix(-pivot[0], -pivot[1], -pivot[2]));
    return result;
}

void RotationSteps::transform(float m[16]) const {
    if (turnCount > 0 || aboutPivot)
        multiplyRight(m, matrix());
}

void RotationSteps::apply() const {
    if (aboutPivot)
        glTranslatef(pivot[0], pivot[1], pivot[2]);
    for (std::uint32_t i = 0; i < turnCount; ++i) {
        const Turn& turn = turns[i];
        if (!(skipsZeroTurns && turn.degrees == 0))
            glRotatef(turn.degrees, turn.axis[0], turn.axis[1], turn.axis[2]);
    }
    if (aboutPivot)
        glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
}

RotationSteps singleTurn(float degrees, const Vector3& axis) {
    RotationSteps steps;
    Vector3 unit;
    if (std::isfinite(degrees) && unitAxis(axis, unit))
        steps.addTurn(degrees, unit);
    return steps;
}

RotationSteps eulerTurns(const Vector3& degrees, EulerOrder order) {
    RotationSteps steps;
    if (!allFinite(degrees))
        return steps;
    steps.skipsZeroTurns = true;
    for (int i = 0; i < 3; ++i) {
        // For zyx, i = 0, 1, 2 gives axis 2, 1, 0; the angle is picked by axis, not by i.
        const int axis = order == EulerOrder::xyz ? i : 2 - i;
        steps.addTurn(degrees[axis], axisVector(static_cast<CoordinateAxis>(axis), 1, 0));
    }
    return steps;
}

RotationSteps aboutPivot(RotationSteps steps, const Vector3& pivot) {
    if (steps.turnCount == 0 || !allFinite(pivot))
        return RotationSteps();
    steps.pivot = pivot;
    steps.aboutPivot = true;
    return steps;
}

} // namespace Kyed::Effect
