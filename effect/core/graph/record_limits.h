#pragma once
// Room for items whose count comes from a file. A damaged count must not make the reader allocate
// more than the stream can hold, so at most a bounded number of items is reserved up front and the
// list grows as the items actually arrive.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed::Effect {

// Items reserved at once for a counted list read from a stream.
constexpr std::size_t maxReservedRecordItems = 4096;

template <class Item> void reserveForRecord(std::vector<Item>& items, std::uint32_t count) {
    items.reserve(items.size() + std::min<std::size_t>(count, maxReservedRecordItems));
}

} // namespace Kyed::Effect
