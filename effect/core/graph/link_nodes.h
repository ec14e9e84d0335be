#pragma once
// Link nodes: one per Source type, each standing in for another node of its stream (in another
// effect or at a second place of the same one). A link passes every stream operation on to its
// target and answers neutral values without one; setting or dropping a target stamps the link as
// changed. The link classes are reached through the registry only.

namespace Kyed::Effect {

class NodeRegistry;

// Registers the 18 link classes under their current dotted keys and their older dashed keys.
void registerLinkNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
