/*
 * Adds a domain test to the values an event block reads from a stream, and hands the same domain
 * pointer on to the empty blocks from which halves and joined blocks are built.
 */
#include "effect/core/blocks/enum_block.h"

#include "base/demo_reader.h"

#include <stdexcept>

namespace Kyed::Effect {

EnumBlock::EnumBlock(std::uint64_t start, std::uint64_t length, const EnumChoice* domain)
    : EventBlock(start, length), domain_(domain) {}

std::unique_ptr<EventBlock<EnumPoint>> EnumBlock::cloneEmpty(std::uint64_t start,
                                                             std::uint64_t length) const {
    return std::make_unique<EnumBlock>(start, length, domain_);
}

void EnumBlock::readValue(DemoReader& reader, EnumPoint& point) const {
    // The base call checks the stream first, so the domain test follows a checked read.
    EventBlock::readValue(reader, point);
    if (!isChoiceOf(domain_, point.value)) {
        throw std::runtime_error("EnumPoint: value not in domain");
    }
}

} // namespace Kyed::Effect
