#include "player/project/project_loader_positions.h"

#include <cassert>

namespace Kyed {

void PositionTable::reset(std::size_t count) {
    // At most half the slots are taken, so a probe meets a free slot soon.
    std::size_t size = 2;
    unsigned bits = 1;
    while (size < 2 * count) {
        size *= 2;
        ++bits;
    }
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    shift_ = 64 - bits;
}

std::size_t PositionTable::home(std::uint64_t key) const {
    // Fibonacci hashing: the multiplication spreads every key bit (addresses share their low
    // bits by alignment, ids may share any pattern) over the top bits, which pick the slot.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

void PositionTable::add(std::uint64_t key, std::uint32_t position) {
    assert(key != 0);
    std::size_t slot = home(key);
    while (slots_[slot].key != 0)
        slot = (slot + 1) & mask_;
    slots_[slot] = Slot{key, position};
}

std::uint32_t PositionTable::find(std::uint64_t key) const {
    if (key == 0 || slots_.empty())
        return none;
    for (std::size_t slot = home(key);; slot = (slot + 1) & mask_) {
        const Slot& entry = slots_[slot];
        if (entry.key == key)
            return entry.position;
        if (entry.key == 0)
            return none;
    }
}

} // namespace Kyed
