#pragma once
// The scale and translation nodes: matrix operations that each contribute one scaling (by a
// vector, along one coordinate axis or uniformly) or one translation (by a vector or along one
// coordinate axis) to a chain of transformations, set by their one animatable property. apply
// issues one glScalef or glTranslatef, transform multiplies the same matrix onto the caller's.
// Zero and negative factors are taken as they are.
//
// A damaged file cannot put a non-finite number into GL through them: a factor or offset that is
// not finite makes the node the identity, without a GL call.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/nodes/flow/matrix_op_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct ScaleTranslateOpNodeSlots {
    // The factors, the factor, the offset or the distance.
    enum DynamicProps : std::uint32_t { amount };
};

enum class VectorOpKind { scale, translate };

// glScalef or glTranslatef of v; no call when v is not finite.
void applyVectorOp(VectorOpKind kind, const Vector3& v);
// m := m x the matrix of that call; m unchanged when v is not finite.
void transformByVectorOp(VectorOpKind kind, const Vector3& v, float m[16]);

// The vector that leaves a point in place: (1, 1, 1) for a scale, (0, 0, 0) for a translation.
constexpr float neutralComponent(VectorOpKind kind) {
    return kind == VectorOpKind::scale ? 1.0f : 0.0f;
}

// What the scale and translation nodes do with the vector their property gives.
template <VectorOpKind kind, class Property> class VectorOp : public MatrixOpNodeImpl<Property> {
public:
    void apply() override { applyVectorOp(kind, vector()); }
    void transform(float m[16]) override { transformByVectorOp(kind, vector(), m); }

    // The factors or the offset of the current property value.
    virtual Vector3 vector() const = 0;

protected:
    Property& amount() const { return *this->template typedDynamicProp<ScaleTranslateOpNodeSlots::amount>(); }
};

// The vector property itself, at first neutral.
template <VectorOpKind kind>
class FreeVectorOp
    : public VectorOp<kind, VectorPropImpl<SlotTag<ScaleTranslateOpNodeSlots::amount>, 3>> {
public:
    FreeVectorOp() { this->amount().init("", neutralComponent(kind)); }
    Vector3 vector() const override { return this->amount().value(); }
};

// The float property on one axis, neutral on the others; at first neutral.
template <VectorOpKind kind, CoordinateAxis axis>
class AxisVectorOp
    : public VectorOp<kind, FloatPropImpl<SlotTag<ScaleTranslateOpNodeSlots::amount>>> {
public:
    AxisVectorOp() { this->amount().init("", neutralComponent(kind)); }
    Vector3 vector() const override {
        return axisVector(axis, this->amount().value(), neutralComponent(kind));
    }
};

// The float property on all three axes; at first 1.
class UniformScaleOp : public VectorOp<VectorOpKind::scale,
                                       FloatPropImpl<SlotTag<ScaleTranslateOpNodeSlots::amount>>> {
public:
    UniformScaleOp() { amount().init("", 1.0f); }
    Vector3 vector() const override {
        const float factor = amount().value();
        return {factor, factor, factor};
    }
};

namespace ScaleTranslateNodeNames {
inline constexpr NodeNames scale{"matrix.scale", "scale", "matrix-op-scale"};
inline constexpr NodeNames scaleX{"matrix.scale.x", "scale.x", "matrix-op-scale-x"};
inline constexpr NodeNames scaleY{"matrix.scale.y", "scale.y", "matrix-op-scale-y"};
inline constexpr NodeNames scaleZ{"matrix.scale.z", "scale.z", "matrix-op-scale-z"};
inline constexpr NodeNames scaleUniform{"matrix.scale.uniform", "scale", "matrix-op-scale-u"};
inline constexpr NodeNames translate{"matrix.xlate", "xlate", "matrix-op-xlate"};
inline constexpr NodeNames translateX{"matrix.xlate.x", "xlate.x", "matrix-op-xlate-x"};
inline constexpr NodeNames translateY{"matrix.xlate.y", "xlate.y", "matrix-op-xlate-y"};
inline constexpr NodeNames translateZ{"matrix.xlate.z", "xlate.z", "matrix-op-xlate-z"};
} // namespace ScaleTranslateNodeNames

template <CoordinateAxis axis> using AxisScaleOp = AxisVectorOp<VectorOpKind::scale, axis>;
template <CoordinateAxis axis> using AxisTranslateOp = AxisVectorOp<VectorOpKind::translate, axis>;

using ScaleOpNode = NamedNode<FreeVectorOp<VectorOpKind::scale>, ScaleTranslateNodeNames::scale>;
using ScaleXOpNode = NamedNode<AxisScaleOp<CoordinateAxis::x>, ScaleTranslateNodeNames::scaleX>;
using ScaleYOpNode = NamedNode<AxisScaleOp<CoordinateAxis::y>, ScaleTranslateNodeNames::scaleY>;
using ScaleZOpNode = NamedNode<AxisScaleOp<CoordinateAxis::z>, ScaleTranslateNodeNames::scaleZ>;
using UniformScaleOpNode = NamedNode<UniformScaleOp, ScaleTranslateNodeNames::scaleUniform>;
using TranslateOpNode =
    NamedNode<FreeVectorOp<VectorOpKind::translate>, ScaleTranslateNodeNames::translate>;
using TranslateXOpNode =
    NamedNode<AxisTranslateOp<CoordinateAxis::x>, ScaleTranslateNodeNames::translateX>;
using TranslateYOpNode =
    NamedNode<AxisTranslateOp<CoordinateAxis::y>, ScaleTranslateNodeNames::translateY>;
using TranslateZOpNode =
    NamedNode<AxisTranslateOp<CoordinateAxis::z>, ScaleTranslateNodeNames::translateZ>;

// Register the older key of every scale (translation) class, then every current key, each in
// the order declared here, outside the category tree.
void registerScaleOpNodes(NodeRegistry& registry);
void registerTranslateOpNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
