#include "effect/nodes/all/register_all_nodes.h"

#include "effect/core/link_nodes.h"
#include "effect/core/node_registry.h"

namespace Kyed::Effect {

// The families' registration functions in their fixed order; a family that does not exist yet
// is not in the list.
void registerAllNodes(NodeRegistry& registry) {
    registerLinkNodes(registry);
}

void installAllNodes() {
    NodeRegistry::setRegisterAllHook(&registerAllNodes);
}

} // namespace Kyed::Effect
