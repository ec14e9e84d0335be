/*
 * Builds orthographic and perspective projections from node properties and multiplies them onto
 * the right of a matrix. A call reads the properties afresh and leaves the matrix alone when a
 * value it depends on is not finite. The orthographic node has its own GL path in apply besides
 * transform. The perspective node also reads shared state, the viewport in glStateCache, when its
 * own aspect is not usable.
 */
#include "effect/nodes/flow/matrix_projection_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/projection_matrices.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"

#include <cmath>

namespace Kyed::Effect {

namespace {

// Width over height of the viewport cached by glStateCache.
float cachedViewportAspect() {
    const GlStateCache::Box& viewport = glStateCache.viewport;
    // Converted before dividing: 1920 by 1080 gives about 1.78, where an integer division would
    // give 1.
    return float(viewport.width) / float(viewport.height);
}

} // namespace

MatrixOrthoNode::MatrixOrthoNode() {
    using Slots = MatrixOrthoNodeSlots;
    typedDynamicProp<Slots::left>()->init("", -1.0f);
    typedDynamicProp<Slots::right>()->init("", 1.0f);
    typedDynamicProp<Slots::bottom>()->init("", -1.0f);
    typedDynamicProp<Slots::top>()->init("", 1.0f);
    // With the far plane at 1 the z scale is -2 / (1 - (-1)) = -1, so these defaults flip z and
    // keep x and y.
    typedDynamicProp<Slots::nearPlane>()->init("", -1.0f);
    typedDynamicProp<Slots::farPlane>()->init("", 1.0f);
}

bool MatrixOrthoNode::finiteBox(float box[6]) {
    // Reads the properties by number, so the slots must stay in the argument order of glOrtho,
    // which apply and transform rely on when they pass b[0] to b[5].
    for (std::uint32_t i = 0; i < 6; ++i)
        box[i] = static_cast<FloatPropBase&>(*dynamicProp(i)).value();
    return allFinite(box, 6);
}

void MatrixOrthoNode::apply() {
    float b[6];
    if (finiteBox(b))
        glOrtho(b[0], b[1], b[2], b[3], b[4], b[5]);
}

void MatrixOrthoNode::transform(float m[16]) {
    float b[6];
    if (finiteBox(b))
        multiplyRight(m, orthoMatrix(b[0], b[1], b[2], b[3], b[4], b[5]));
}

MatrixPerspexNode::MatrixPerspexNode() {
    using Slots = MatrixPerspexNodeSlots;
    typedDynamicProp<Slots::fovy>()->init("", 70.0f);
    typedDynamicProp<Slots::aspect>()->init("", 0.0f);
    typedDynamicProp<Slots::nearPlane>()->init("", 0.1f);
    typedDynamicProp<Slots::farPlane>()->init("", 10.0f);
}

void MatrixPerspexNode::transform(float m[16]) {
    using Slots = MatrixPerspexNodeSlots;
    const float fovy = typedDynamicProp<Slots::fovy>()->value();
    const float aspect = typedDynamicProp<Slots::aspect>()->value();
    const float nearPlane = typedDynamicProp<Slots::nearPlane>()->value();
    const float farPlane = typedDynamicProp<Slots::farPlane>()->value();
    // The aspect is left out on purpose: a value that is not finite there falls back to the
    // viewport instead of turning the node into the identity.
    const float values[] = {fovy, nearPlane, farPlane};
    if (!allFinite(values, 3))
        return;
    // The default 0, a negative number and NaN fail the comparison, and infinity fails isfinite;
    // 1.5 passes and is used as it is.
    const bool ownAspect = aspect > 0 && std::isfinite(aspect);
    multiplyRight(m, perspectiveMatrix(fovy, ownAspect ? aspect : cachedViewportAspect(), nearPlane,
                                       farPlane));
}

void registerMatrixOrthoNode(NodeRegistry& registry) {
    registerNodeClasses<MatrixOrthoNode>(registry);
}

void registerMatrixPerspexNode(NodeRegistry& registry) {
    registerNodeClasses<MatrixPerspexNode>(registry);
}

} // namespace Kyed::Effect
