/*
 * Makes, finds and stores the main time blocks of one track. Blocks are handled through their base
 * type, so the dynamic type decides whether one suits the channel. Writing and reading share one
 * layout and must change together.
 */
#include "player/project/main_channel.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "player/project/main_time_block.h"

namespace Kyed {

Channel::~Channel() = default;

std::unique_ptr<Effect::TimeBlock> MainChannel::createBlock(std::uint64_t start,
                                                            std::uint64_t length) const {
    return std::make_unique<MainTimeBlock>(start, length, nullptr);
}

bool MainChannel::acceptsBlock(const Effect::TimeBlock* block) const {
    return dynamic_cast<const MainTimeBlock*>(block) != nullptr;
}

MainTimeBlock* MainChannel::blockCovering(std::uint64_t t) const {
    // The block found may start after t, so its start is tested too: a block starting at 8 does
    // not cover 5.
    const auto found = blocks_.blockAt(t);
    if (found == blocks_.end() || (*found)->start() > t)
        return nullptr;
    return dynamic_cast<MainTimeBlock*>(found->get());
}

void MainChannel::write(DemoWriter& writer) const {
    writer.writeString(name_);
    writer.write(static_cast<std::uint32_t>(blocks_.size()));
    for (const auto& block : blocks_)
        block->write(writer);
}

void MainChannel::read(DemoReader& reader) {
    reader.readString(name_);
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    for (std::uint32_t i = 0; i < count; ++i) {
        // The span 0 to 1 is only a placeholder until the record is read, which must happen before
        // the track places the block.
        auto block = std::make_unique<MainTimeBlock>(0, 1, nullptr);
        block->MainTimeBlock::read(reader);
        reader.check();
        std::unique_ptr<Effect::TimeBlock> placed = std::move(block);
        blocks_.insert(placed); // a refused block is freed here
    }
}

} // namespace Kyed
