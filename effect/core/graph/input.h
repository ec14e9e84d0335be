#pragma once
// Input: an ordered list of sinks through which a node consumes other nodes' streams, with a
// minimum and a maximum sink count (a maximum of 0 means no limit) and a name. InputImpl
// (input_impl.h) implements it over one sink class.

#include "effect/core/streams/stream_type.h"

#include <cstdint>

namespace Kyed::Effect {

class Sink;

class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input();

    virtual const char* name() const = 0;
    // The tag of the sink class.
    virtual StreamType streamType() const = 0;
    virtual std::uint8_t minSinks() const = 0;
    // 0 = no limit.
    virtual std::uint8_t maxSinks() const = 0;
    virtual std::uint32_t sinkCount() const = 0;
    // Sink i, without a range check.
    virtual Sink* sink(std::uint32_t i) = 0;
    virtual const Sink* sink(std::uint32_t i) const = 0;
    // Appends an empty sink; false when the maximum is reached.
    virtual bool addSink() = 0;
    // Removes sink i, closing the gap; false when i is not below the count or the count is not
    // above the minimum.
    virtual bool removeSink(std::uint32_t i) = 0;
    // Removes empty sinks from the end while the count is above the minimum, stopping at the
    // first sink with a source.
    virtual void trimEmptySinks();

    // The number of sinks with a source.
    std::uint32_t connectedSinkCount() const;
};

} // namespace Kyed::Effect
