#include "effect/nodes/flow/no_op_node.h"

#include "effect/core/node_factory.h"
#include "effect/core/node_registry.h"

namespace Kyed::Effect {

void registerNoOpNode(NodeRegistry& registry) {
    registry.registerInCategory("", "no-op", Kyen::Factory<NoOpNode>());
}

} // namespace Kyed::Effect
