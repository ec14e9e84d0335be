#pragma once
// The abstract base of the channels of a project's timeline: a named line of blocks of one kind.

#include <cstdint>
#include <memory>

namespace Kyed {

namespace Effect {
class TimeBlock;
class Track;
} // namespace Effect

class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    virtual ~Channel();

    // The channel's name.
    virtual const char* name() const = 0;
    // The channel's blocks, ordered by start.
    virtual Effect::Track& blocks() = 0;
    virtual const Effect::Track& blocks() const = 0;
    // A new block of the channel's kind over [start, start + length).
    virtual std::unique_ptr<Effect::TimeBlock> createBlock(std::uint64_t start,
                                                           std::uint64_t length) const = 0;
    // Whether block suits the channel; false for null.
    virtual bool acceptsBlock(const Effect::TimeBlock* block) const = 0;
};

} // namespace Kyed
