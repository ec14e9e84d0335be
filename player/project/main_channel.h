#pragma once
// A main channel: the top line of a project's timeline, holding main time blocks ordered by
// start, each placing one effect. The channel owns its blocks (and each block its property
// blocks).
//
// Main thread only.

#include "player/project/channel.h"
#include "player/project/track.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kyed {

class DemoReader;
class DemoWriter;
class MainTimeBlock;

class MainChannel : public Channel {
public:
    MainChannel() = default;

    const char* name() const override { return name_.c_str(); }
    void setName(const std::string& name) { name_ = name; }
    Effect::Track& blocks() override { return blocks_; }
    const Effect::Track& blocks() const override { return blocks_; }
    // A main time block without effect and tracks.
    std::unique_ptr<Effect::TimeBlock> createBlock(std::uint64_t start,
                                                   std::uint64_t length) const override;
    // True for main time blocks.
    bool acceptsBlock(const Effect::TimeBlock* block) const override;

    // The main time block covering t; null when none does.
    MainTimeBlock* blockCovering(std::uint64_t t) const;

    // The channel record: name, block count, then the block records in start order.
    void write(DemoWriter& writer) const;
    // Reads a channel record, adding its blocks. A block that the track refuses (no length, a
    // repeated start, or reaching the start of the block after it) is dropped and freed. A block
    // that fails to read is freed and its std::runtime_error passes on; the blocks read before it
    // stay in the channel.
    void read(DemoReader& reader);

private:
    Effect::Track blocks_;
    std::string name_ = "noname";
};

} // namespace Kyed
