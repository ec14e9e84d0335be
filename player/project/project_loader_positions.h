#pragma once
// Positions of a set of keys (node addresses or object ids, never 0), found by key: an
// open-addressing table in one block, sized once for the keys it will hold. The loader uses it
// where a node arrives as a pointer (an effect's roots) and for object ids too scattered for a
// plain vector indexed by id.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kyed {

class PositionTable {
public:
    // The position answered for a key that was not added.
    static constexpr std::uint32_t none = UINT32_MAX;

    // Makes room for count keys and forgets those added before.
    void reset(std::size_t count);
    // Enters key (not 0, not added before) with position. At most the count given to reset.
    void add(std::uint64_t key, std::uint32_t position);
    // The position added for key; none when it was not added (and for 0).
    std::uint32_t find(std::uint64_t key) const;

    static std::uint64_t keyOf(const void* address) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t position = none;
    };

    std::size_t home(std::uint64_t key) const;

    std::vector<Slot> slots_;
    // slots_.size() - 1; the size is a power of two.
    std::size_t mask_ = 0;
    unsigned shift_ = 0;
};

} // namespace Kyed
