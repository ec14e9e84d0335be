#pragma once
// The main thread's bounded wait for an audio device's callback thread (the SDL output's, when it
// opens its device): a device that does not call back gives an error instead of a frozen thread.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace Kyed {

// How long a wait for the callback may take before it counts as failed, for a device whose
// buffers last bufferMs: generous against scheduling delays (sanitizers, loaded machines), yet
// short enough that a stalled device only holds the caller for a moment; long buffers at low
// rates get more, up to 10 s.
inline std::chrono::milliseconds callbackWaitLimit(std::uint32_t bufferMs) {
    const std::uint64_t limit = 2000 + 4 * std::uint64_t(bufferMs);
    return std::chrono::milliseconds(std::min<std::uint64_t>(limit, 10000));
}

// Polls done() every millisecond until it holds. Throws
// std::runtime_error("audio: the device does not call back") once limit has passed without.
template <class Condition> void waitForCallback(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("audio: the device does not call back");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Kyed
