#pragma once
// The no-op node: a drawing node that draws nothing, a placeholder wherever a drawing node is
// expected.

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/draw_source.h"

namespace Kyed::Effect {

class NodeRegistry;

class NoOpNode : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                 Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "no-op";

    const char* label() const override { return key; }
};

// Registers NoOpNode under its key, listed in no category.
void registerNoOpNode(NodeRegistry& registry);

} // namespace Kyed::Effect
