#pragma once
// The music position an output reports, shared by the main thread, which sets it at each seek,
// and the device's callback thread, which publishes where the music got to. Neither waits for the
// other: a position the callback reached from music read before a seek is not published over the
// seek's target.

#include <atomic>
#include <cstdint>

namespace Kyed {

class MusicPosition {
public:
    // The number of the seeks so far, taken by the callback before it reads the music.
    using Seeks = std::uint64_t;

    std::uint64_t ms() const { return msOf(value_.load()); }
    // Main thread: the music moves to ms.
    void seek(std::uint64_t ms) {
        const Seeks seeks = seeksOf(value_.load()) + 1;
        value_.store(pack(seeks, ms));
    }
    // Callback: the seeks so far, before it reads.
    Seeks seeks() const { return seeksOf(value_.load()); }
    // Callback: the music reached ms, read after seeks seeks; kept only when no seek came since.
    void publish(Seeks seeks, std::uint64_t ms) {
        std::uint64_t seen = value_.load();
        while (seeksOf(seen) == seeks && !value_.compare_exchange_weak(seen, pack(seeks, ms))) {
        }
    }

private:
    // The seek count's low 16 bits and the time's 48 (almost 9000 years of ms) in one word.
    static constexpr int msBits = 48;
    static constexpr std::uint64_t msMask = (std::uint64_t(1) << msBits) - 1;
    static std::uint64_t pack(Seeks seeks, std::uint64_t ms) {
        return seeks << msBits | (ms & msMask);
    }
    static Seeks seeksOf(std::uint64_t value) { return value >> msBits; }
    static std::uint64_t msOf(std::uint64_t value) { return value & msMask; }

    std::atomic<std::uint64_t> value_{0};
};

} // namespace Kyed
