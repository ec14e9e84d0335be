#pragma once
// Ky::CacheKey: the key of the shader caches and of the program cache — a name and a time, the
// newest modification time of the sources behind the entry or a value of the caller's choice.

#include "base/name_key.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Ky {

struct CacheKey {
    // The time of a key whose user gives none.
    static constexpr std::int64_t noTime = std::numeric_limits<std::int64_t>::max();

    // A key borrowing name (which must outlive it, or be owned with own()).
    explicit CacheKey(const char* name, std::int64_t time = noTime) : name(name), time(time) {}

    // A copy that owns its text, for storing.
    CacheKey owned() const {
        CacheKey copy(*this);
        copy.name.own();
        return copy;
    }

    bool operator==(const CacheKey& other) const {
        return time == other.time && name == other.name;
    }
    bool operator!=(const CacheKey& other) const { return !(*this == other); }

    // hash_combine(hash_combine(0, name's hash), time) on 64-bit values.
    std::uint64_t hash() const;

    NameKey name;
    std::int64_t time;
};

struct CacheKeyHash {
    std::size_t operator()(const CacheKey& key) const { return std::size_t(key.hash()); }
};

} // namespace Ky
