/*
 * Adds the node that draws nothing to the registry.
 */
#include "effect/nodes/flow/no_op_node.h"

#include "effect/core/graph/node_registration.h"

namespace Kyed::Effect {

void registerNoOpNode(NodeRegistry& registry) {
    registerNodeClasses<NoOpNode>(registry);
}

} // namespace Kyed::Effect
