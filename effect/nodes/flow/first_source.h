#pragma once
// The source of a one-sink input, for the nodes that use exactly one source per input.

#include "effect/nodes/flow/connected_sources.h"

namespace Kyed::Effect {

// The source connected to the input's first sink, as its sink class's Source type; null when the
// input has no sink or its first sink is empty.
template <class SinkType> auto* firstSource(InputImpl<SinkType>& input) {
    return input.sinkCount() > 0 ? connectedSource(input.typedSink(0)) : nullptr;
}

} // namespace Kyed::Effect
