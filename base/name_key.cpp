#include "base/name_key.h"

std::uint64_t NameKey::hash() const {
    std::uint64_t h = 0;
    for (const char* p = text(); *p; ++p) {
        // Each character counts as a signed byte widened with its sign.
        const std::uint64_t c = std::uint64_t(std::int64_t(static_cast<signed char>(*p)));
        h ^= (h >> 2) + (h << 6) + c + 0x9E3779B9u;
    }
    return h;
}
