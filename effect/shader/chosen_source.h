#pragma once
// Choosing a sink of an input by an integer: with n sinks the index k names the sink at k mod n in
// the mathematical sense, so -1 is the last sink and n the first. Computed in 64 bits, so that no
// index (INT_MIN included) overflows or leaves the range.

#include "effect/core/graph/input.h"
#include "effect/core/streams/sink.h"
#include "effect/core/util/signed_modulo.h"

#include <cstdint>

namespace Kyed::Effect {

// The source of the sink that index chooses, as the Source type S; null without input, without
// sinks, for an empty sink or a source of another type.
template <class S> S* chosenSource(Input* input, std::int32_t index) {
    if (input == nullptr || input->sinkCount() == 0)
        return nullptr;
    const auto count = static_cast<std::int32_t>(input->sinkCount());
    const Sink* sink = input->sink(static_cast<std::uint32_t>(signedModulo(index, count)));
    return dynamic_cast<S*>(sink->source());
}

} // namespace Kyed::Effect
