#pragma once
// The registration of every node family, in its fixed order, and its installation as the node
// registry's fill hook.

namespace Kyed::Effect {

class NodeRegistry;

// Calls the registration function of every node family on registry.
void registerAllNodes(NodeRegistry& registry);

// Makes registerAllNodes the function that fills new registries; start-up calls it before the
// first node is created.
void installAllNodes();

} // namespace Kyed::Effect
