/*
 * Sets a matrix to the identity, in GL for apply and in the caller's sixteen floats for transform,
 * so what was multiplied in before is lost.
 */
#include "effect/nodes/flow/matrix_identity_node.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/math/matrix4.h"
#include "gfx/binding/gl_api.h"

#include <algorithm>

namespace Kyed::Effect {

void IdentityOpNode::apply() {
    glLoadIdentity();
}

void IdentityOpNode::transform(float matrix[16]) {
    std::copy(identityMatrix4.begin(), identityMatrix4.end(), matrix);
}

void registerIdentityOpNode(NodeRegistry& registry) {
    registerOlderKeysFirst<IdentityOpNode>(registry);
}

} // namespace Kyed::Effect
