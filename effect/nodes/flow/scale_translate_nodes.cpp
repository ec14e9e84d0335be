/*
 * Carries out one scale or translation vector either as a GL call or as a matrix multiplied onto
 * the caller's, and lists the node classes for the registry.
 */
#include "effect/nodes/flow/scale_translate_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

void transformByVectorOp(VectorOpKind kind, const Vector3& v, float m[16]) {
    // One non-finite component drops the whole vector: (2, NaN, 1) scales nothing, not even x.
    // applyVectorOp makes the same test, which keeps both paths equal.
    if (!allFinite(v))
        return;
    multiplyRight(m, kind == VectorOpKind::scale ? scaleMatrix(v[0], v[1], v[2])
                                                 : translationMatrix(v[0], v[1], v[2]));
}

void applyVectorOp(VectorOpKind kind, const Vector3& v) {
    if (!allFinite(v))
        return;
    if (kind == VectorOpKind::scale)
        glScalef(v[0], v[1], v[2]);
    else
        glTranslatef(v[0], v[1], v[2]);
}

void registerScaleOpNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<ScaleOpNode, ScaleXOpNode, ScaleYOpNode, ScaleZOpNode,
                           UniformScaleOpNode>(registry);
}

void registerTranslateOpNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<TranslateOpNode, TranslateXOpNode, TranslateYOpNode, TranslateZOpNode>(
        registry);
}

} // namespace Kyed::Effect
