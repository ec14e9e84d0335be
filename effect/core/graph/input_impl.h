#pragma once
// The input over one sink class: its sinks held by value, a minimum and a maximum sink count and
// a name. A new input is named "noname", holds 1 to 1 sinks and has no sink yet; the owning node
// configures it in its constructor and may change the bounds later.

#include "effect/core/graph/input.h"
#include "effect/core/streams/sink.h"

#include <cstdint>
#include <vector>

namespace Kyed::Effect {

template <class SinkType> class InputImpl : public Input {
public:
    using SinkClass = SinkType;

    InputImpl() = default;

    const char* name() const override { return name_; }
    StreamType streamType() const override { return SinkType::staticStreamType(); }
    std::uint8_t minSinks() const override { return minSinks_; }
    std::uint8_t maxSinks() const override { return maxSinks_; }
    std::uint32_t sinkCount() const override { return static_cast<std::uint32_t>(sinks_.size()); }
    Sink* sink(std::uint32_t i) override { return &sinks_[i]; }
    const Sink* sink(std::uint32_t i) const override { return &sinks_[i]; }

    bool addSink() override {
        if (maxSinks_ != 0 && sinks_.size() >= maxSinks_)
            return false;
        sinks_.emplace_back();
        return true;
    }

    bool removeSink(std::uint32_t i) override {
        if (i >= sinks_.size() || sinks_.size() <= minSinks_)
            return false;
        sinks_.erase(sinks_.begin() + i);
        return true;
    }

    // Sink i as its own class, without a range check.
    SinkType& typedSink(std::uint32_t i) { return sinks_[i]; }
    const SinkType& typedSink(std::uint32_t i) const { return sinks_[i]; }

    // name must be static text: the input keeps the pointer.
    void setName(const char* name) { name_ = name; }
    void setMinSinks(std::uint8_t count) { minSinks_ = count; }
    void setMaxSinks(std::uint8_t count) { maxSinks_ = count; }

    // Name, bounds and the number of empty sinks to start with.
    void configure(const char* name, std::uint8_t minSinks, std::uint8_t maxSinks,
                   std::uint32_t initialSinks) {
        name_ = name;
        minSinks_ = minSinks;
        maxSinks_ = maxSinks;
        sinks_.clear();
        sinks_.resize(initialSinks);
    }

private:
    std::vector<SinkType> sinks_;
    std::uint8_t minSinks_ = 1;
    std::uint8_t maxSinks_ = 1;
    const char* name_ = "noname";
};

} // namespace Kyed::Effect
