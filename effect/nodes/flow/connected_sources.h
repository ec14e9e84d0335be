#pragma once
// Walking the sources connected to an input, in sink order, for the nodes that pass a stream
// operation on to their inputs.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"

#include <cstdint>

namespace Kyed::Effect {

// The source a sink holds, as the type its sink class accepts; null for an empty sink.
inline Node* connectedSource(const DrawSink& sink) {
    return sink.source();
}

template <class Tag, class SourceType>
SourceType* connectedSource(const SinkImpl<Tag, SourceType>& sink) {
    return sink.typedSource();
}

// Calls visit with each connected source, in sink order; empty sinks are skipped. The sink count
// is taken once, at the start, so sinks that a source adds while it is visited are not visited;
// the walk also ends early should sinks be removed meanwhile. A source held by two sinks is
// visited twice.
template <class SinkType, class Visit>
void forEachConnectedSource(InputImpl<SinkType>& input, Visit&& visit) {
    const std::uint32_t count = input.sinkCount();
    for (std::uint32_t i = 0; i < count && i < input.sinkCount(); ++i) {
        if (auto* source = connectedSource(input.typedSink(i)))
            visit(*source);
    }
}

} // namespace Kyed::Effect
