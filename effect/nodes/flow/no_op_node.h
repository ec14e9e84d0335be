#pragma once
// The no-op node: a drawing node that draws nothing, a placeholder wherever a drawing node is
// expected.

#include "effect/core/draw_source.h"
#include "effect/core/node_impl.h"

namespace Kyed::Effect {

class NodeRegistry;

class NoOpNode : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                 Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "no-op"; }
};

// Registers NoOpNode under "no-op", listed in no category.
void registerNoOpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
