/*
 * Hashes the name first and mixes the time in second, so both fields that equality compares count.
 */
#include "gfx/shaders/cache_key.h"

namespace Ky {

namespace {

std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

} // namespace

std::uint64_t CacheKey::hash() const {
    return combine(combine(0, name.hash()), std::uint64_t(time));
}

} // namespace Ky
