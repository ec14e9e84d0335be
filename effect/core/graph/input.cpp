/*
 * Builds trimming and counting on the virtual sink operations, so both work for any sink class.
 */
#include "effect/core/graph/input.h"

#include "effect/core/streams/sink.h"

namespace Kyed::Effect {

Input::~Input() = default;

void Input::trimEmptySinks() {
    while (sinkCount() > minSinks()) {
        const std::uint32_t last = sinkCount() - 1;
        if (sink(last)->source() != nullptr)
            return;
        // A refused removal leaves the count as it was; going on would repeat forever.
        if (!removeSink(last))
            return;
    }
}

std::uint32_t Input::connectedSinkCount() const {
    std::uint32_t connected = 0;
    const std::uint32_t count = sinkCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (sink(i)->source() != nullptr)
            ++connected;
    }
    return connected;
}

} // namespace Kyed::Effect
