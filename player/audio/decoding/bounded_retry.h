#pragma once

#include <optional>

namespace Kyed {

// Calls attempt() until it returns a result that is not negative, at most maxAttempts times.
// Returns that result, or nothing when every attempt failed. Used where a library reports a
// recoverable error and expects to be asked again: damaged data must not keep the caller asking
// forever.
template <class Attempt>
auto firstNonNegative(Attempt attempt, int maxAttempts) -> std::optional<decltype(attempt())> {
    for (int i = 0; i < maxAttempts; ++i) {
        const auto result = attempt();
        if (result >= 0) {
            return result;
        }
    }
    return std::nullopt;
}

} // namespace Kyed
