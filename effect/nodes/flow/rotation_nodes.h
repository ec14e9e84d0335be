#pragma once
// The rotation nodes: matrix operations that each contribute one rotation (angles in degrees,
// positive counter-clockwise seen from the positive end of the axis) to a chain of
// transformations: about a free axis, about one coordinate axis, by three Euler angles in x-y-z
// or z-y-x order, and the axis rotations about a pivot point instead of the origin. Their only
// state is their animatable properties; apply issues glTranslatef and glRotatef calls, transform
// multiplies the same matrix onto the caller's.
//
// A damaged file cannot put a non-finite number into GL through them: a rotation whose angle,
// axis or pivot is not finite, or whose axis is zero, is the identity and makes no GL call.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/flow/matrix_op_node.h"
#include "effect/nodes/flow/rotation_steps.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct RotateOpNodeSlots {
    enum DynamicProps : std::uint32_t { angle, axis };
};

struct AxisRotateOpNodeSlots {
    enum DynamicProps : std::uint32_t { angle };
};

struct EulerRotateOpNodeSlots {
    enum DynamicProps : std::uint32_t { angles }; // degrees about x, y and z
};

struct OriginRotateOpNodeSlots {
    enum DynamicProps : std::uint32_t { angle, origin, axis }; // origin: the pivot point
};

struct OriginAxisRotateOpNodeSlots {
    enum DynamicProps : std::uint32_t { angle, origin };
};

// What every rotation node does with the steps its properties give.
template <class... DynamicProps> class RotationOp : public MatrixOpNodeImpl<DynamicProps...> {
public:
    void apply() override { steps().apply(); }
    void transform(float m[16]) override { steps().transform(m); }

    // The rotation of the current property values.
    virtual RotationSteps steps() const = 0;
};

// Angle 0 about the axis (0, 0, 1).
class FreeAxisRotateOp : public RotationOp<FloatPropImpl<SlotTag<RotateOpNodeSlots::angle>>,
                                           VectorPropImpl<SlotTag<RotateOpNodeSlots::axis>, 3>> {
public:
    FreeAxisRotateOp();
    RotationSteps steps() const override;
};

// Angle 0.
template <CoordinateAxis axis>
class AxisRotateOp : public RotationOp<FloatPropImpl<SlotTag<AxisRotateOpNodeSlots::angle>>> {
public:
    AxisRotateOp() { typedDynamicProp<AxisRotateOpNodeSlots::angle>()->init("", 0.0f); }
    RotationSteps steps() const override {
        return singleTurn(typedDynamicProp<AxisRotateOpNodeSlots::angle>()->value(),
                          axisVector(axis, 1, 0));
    }
};

// Angles (0, 0, 0).
template <EulerOrder order>
class EulerRotateOp
    : public RotationOp<VectorPropImpl<SlotTag<EulerRotateOpNodeSlots::angles>, 3>> {
public:
    EulerRotateOp() { typedDynamicProp<EulerRotateOpNodeSlots::angles>()->init("", 0.0f); }
    RotationSteps steps() const override {
        return eulerTurns(typedDynamicProp<EulerRotateOpNodeSlots::angles>()->value(), order);
    }
};

// Angle 0 about the axis (0, 0, 1) through the pivot (0, 0, 0).
class PivotFreeAxisRotateOp
    : public RotationOp<FloatPropImpl<SlotTag<OriginRotateOpNodeSlots::angle>>,
                        VectorPropImpl<SlotTag<OriginRotateOpNodeSlots::origin>, 3>,
                        VectorPropImpl<SlotTag<OriginRotateOpNodeSlots::axis>, 3>> {
public:
    PivotFreeAxisRotateOp();
    RotationSteps steps() const override;
};

// Angle 0 about the pivot (0, 0, 0).
template <CoordinateAxis axis>
class PivotAxisRotateOp
    : public RotationOp<FloatPropImpl<SlotTag<OriginAxisRotateOpNodeSlots::angle>>,
                        VectorPropImpl<SlotTag<OriginAxisRotateOpNodeSlots::origin>, 3>> {
    using Slots = OriginAxisRotateOpNodeSlots;

public:
    PivotAxisRotateOp() {
        typedDynamicProp<Slots::angle>()->init("", 0.0f);
        typedDynamicProp<Slots::origin>()->init("", 0.0f);
    }
    RotationSteps steps() const override {
        return aboutPivot(
            singleTurn(typedDynamicProp<Slots::angle>()->value(), axisVector(axis, 1, 0)),
            typedDynamicProp<Slots::origin>()->value());
    }
};

namespace RotationNodeNames {
inline constexpr NodeNames rotate{"matrix.rotate", "rotate", "matrix-op-rotate"};
inline constexpr NodeNames rotateX{"matrix.rotate.x", "rot.x", "matrix-op-rotate-x"};
inline constexpr NodeNames rotateY{"matrix.rotate.y", "rot.y", "matrix-op-rotate-y"};
inline constexpr NodeNames rotateZ{"matrix.rotate.z", "rot.z", "matrix-op-rotate-z"};
inline constexpr NodeNames rotateXyz{"matrix.rotate.xyz", "rot.xyz", "matrix-op-rotate-xyz"};
inline constexpr NodeNames rotateZyx{"matrix.rotate.zyx", "rot.zyx", "matrix-op-rotate-zyx"};
inline constexpr NodeNames originRotate{"rotate.origin", "rotate", nullptr};
inline constexpr NodeNames originRotateX{"rotate.origin.x", "rot.x", nullptr};
inline constexpr NodeNames originRotateY{"rotate.origin.y", "rot.y", nullptr};
inline constexpr NodeNames originRotateZ{"rotate.origin.z", "rot.z", nullptr};
} // namespace RotationNodeNames

using RotateOpNode = NamedNode<FreeAxisRotateOp, RotationNodeNames::rotate>;
using RotateXOpNode = NamedNode<AxisRotateOp<CoordinateAxis::x>, RotationNodeNames::rotateX>;
using RotateYOpNode = NamedNode<AxisRotateOp<CoordinateAxis::y>, RotationNodeNames::rotateY>;
using RotateZOpNode = NamedNode<AxisRotateOp<CoordinateAxis::z>, RotationNodeNames::rotateZ>;
using RotateXYZOpNode = NamedNode<EulerRotateOp<EulerOrder::xyz>, RotationNodeNames::rotateXyz>;
using RotateZYXOpNode = NamedNode<EulerRotateOp<EulerOrder::zyx>, RotationNodeNames::rotateZyx>;
using OriginRotateOpNode = NamedNode<PivotFreeAxisRotateOp, RotationNodeNames::originRotate>;
using OriginRotateXOpNode =
    NamedNode<PivotAxisRotateOp<CoordinateAxis::x>, RotationNodeNames::originRotateX>;
using OriginRotateYOpNode =
    NamedNode<PivotAxisRotateOp<CoordinateAxis::y>, RotationNodeNames::originRotateY>;
using OriginRotateZOpNode =
    NamedNode<PivotAxisRotateOp<CoordinateAxis::z>, RotationNodeNames::originRotateZ>;

// Registers the six "matrix.rotate" classes in the order declared here, each under its key and
// then its older key, outside the category tree.
void registerRotateOpNodes(NodeRegistry& registry);

// Registers the four "rotate.origin" classes in the order declared here, outside the category
// tree.
void registerOriginRotateOpNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
