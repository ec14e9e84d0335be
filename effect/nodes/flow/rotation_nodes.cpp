/*
 * Turns the properties of the two free-axis rotations into RotationSteps and registers the
 * rotation classes. A class only supplies steps(); the apply and transform of RotationOp call it
 * on each use, so GL and a caller's array get the same rotation.
 */
#include "effect/nodes/flow/rotation_nodes.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

namespace {

constexpr Vector3 zAxis = {0, 0, 1};

} // namespace

FreeAxisRotateOp::FreeAxisRotateOp() {
    typedDynamicProp<RotateOpNodeSlots::angle>()->init("", 0.0f);
    // A zero axis would keep the node the identity whatever its angle, so it starts with a usable
    // one.
    typedDynamicProp<RotateOpNodeSlots::axis>()->init("", zAxis);
}

RotationSteps FreeAxisRotateOp::steps() const {
    return singleTurn(typedDynamicProp<RotateOpNodeSlots::angle>()->value(),
                      typedDynamicProp<RotateOpNodeSlots::axis>()->value());
}

PivotFreeAxisRotateOp::PivotFreeAxisRotateOp() {
    using Slots = OriginRotateOpNodeSlots;
    typedDynamicProp<Slots::angle>()->init("", 0.0f);
    // One number fills all three components.
    typedDynamicProp<Slots::origin>()->init("", 0.0f);
    typedDynamicProp<Slots::axis>()->init("", zAxis);
}

RotationSteps PivotFreeAxisRotateOp::steps() const {
    using Slots = OriginRotateOpNodeSlots;
    // The pivot stays fixed while the rest turns around it: 90 degrees about z with the pivot (1,
    // 0, 0) takes the point (2, 0, 0) to (1, 1, 0).
    return aboutPivot(singleTurn(typedDynamicProp<Slots::angle>()->value(),
                                 typedDynamicProp<Slots::axis>()->value()),
                      typedDynamicProp<Slots::origin>()->value());
}

void registerRotateOpNodes(NodeRegistry& registry) {
    registerNodeClasses<RotateOpNode, RotateXOpNode, RotateYOpNode, RotateZOpNode, RotateXYZOpNode,
                        RotateZYXOpNode>(registry);
}

void registerOriginRotateOpNodes(NodeRegistry& registry) {
    registerNodeClasses<OriginRotateOpNode, OriginRotateXOpNode, OriginRotateYOpNode,
                        OriginRotateZOpNode>(registry);
}

} // namespace Kyed::Effect
