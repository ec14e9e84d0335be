#pragma once
// The projection nodes: matrix operations that contribute an orthographic or a perspective
// projection, read from their animatable properties on every call (angles in degrees). Equal
// planes, a zero extent or a field of view of 0 or 180 degrees give infinite entries, as
// glOrtho and gluPerspective would; a damaged file cannot put a non-finite number into GL through
// them: a property that is not finite makes the node the identity, without a GL call.

#include "effect/core/graph/unique_tag.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/properties/float_property.h"
#include "effect/nodes/flow/matrix_op_node.h"

#include <cstdint>

namespace Kyed::Effect {

class NodeRegistry;

struct MatrixOrthoNodeSlots {
    enum DynamicProps : std::uint32_t { left, right, bottom, top, nearPlane, farPlane };
};

struct MatrixPerspexNodeSlots {
    // fovy: the vertical field of view; aspect: width over height, or the viewport's when it is
    // not a finite number above 0.
    enum DynamicProps : std::uint32_t { fovy, aspect, nearPlane, farPlane };
};

class MatrixOrthoNode
    : public MatrixOpNodeImpl<FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::left>>,
                              FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::right>>,
                              FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::bottom>>,
                              FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::top>>,
                              FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::nearPlane>>,
                              FloatPropImpl<SlotTag<MatrixOrthoNodeSlots::farPlane>>> {
public:
    static constexpr const char* key = "matrix.ortho";

    // The box from (-1, -1, -1) to (1, 1, 1): diag(1, 1, -1, 1).
    MatrixOrthoNode();

    const char* label() const override { return "ortho"; }
    const char* typeKey() const override { return key; }

    // glOrtho of the six values.
    void apply() override;
    // m := m x the matrix glOrtho defines.
    void transform(float m[16]) override;

private:
    // The six values in slot order into box; false when one is not finite.
    bool finiteBox(float box[6]);
};

// Its apply is the default one: glMultMatrixf of its transform of the identity.
class MatrixPerspexNode
    : public MatrixOpNodeImpl<FloatPropImpl<SlotTag<MatrixPerspexNodeSlots::fovy>>,
                              FloatPropImpl<SlotTag<MatrixPerspexNodeSlots::aspect>>,
                              FloatPropImpl<SlotTag<MatrixPerspexNodeSlots::nearPlane>>,
                              FloatPropImpl<SlotTag<MatrixPerspexNodeSlots::farPlane>>> {
public:
    static constexpr const char* key = "matrix.perspex";

    // Field of view 70, aspect 0 (the viewport's), planes at 0.1 and 10.
    MatrixPerspexNode();

    const char* label() const override { return "perspex"; }
    const char* typeKey() const override { return key; }

    // m := m x the matrix gluPerspective defines, with the aspect of the viewport last set
    // through glStateCache when the aspect property does not give one.
    void transform(float m[16]) override;
};

// Register MatrixOrthoNode (MatrixPerspexNode) under its key, outside the category tree.
void registerMatrixOrthoNode(NodeRegistry& registry);
void registerMatrixPerspexNode(NodeRegistry& registry);

} // namespace Kyed::Effect
