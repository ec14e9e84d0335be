#pragma once
// Walking the sources connected to an input, in sink order, and picking one of them, for the nodes
// that pass a stream operation on to their inputs.

#include "effect/core/graph/input_impl.h"
#include "effect/core/graph/node.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/util/signed_modulo.h"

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

template <class KindSource> KindSource* connectedSource(const TextureKindSink<KindSource>& sink) {
    return sink.kindSource();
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

// The source of the sink that index selects: index counts round the sinks, forwards from the
// first and, when negative, backwards from the last (-1 is the last sink). Null when the input has
// no sinks or the selected sink is empty; another sink never stands in for it.
template <class SinkType>
auto selectedSource(InputImpl<SinkType>& input, std::int32_t index)
    -> decltype(connectedSource(input.typedSink(0))) {
    const std::uint32_t count = input.sinkCount();
    if (count == 0)
        return nullptr;
    // Sinks are objects in memory: an input never holds 2^31 of them, so the count stays a
    // positive i32.
    const std::int32_t sink = signedModulo(index, static_cast<std::int32_t>(count));
    return connectedSource(input.typedSink(static_cast<std::uint32_t>(sink)));
}

} // namespace Kyed::Effect
