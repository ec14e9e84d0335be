#pragma once
// Reads the bit fields of a Vorbis header packet: least significant bit first within each byte,
// the fields packed one after another with no alignment. Reading past the end gives 0 bits and
// marks the reader exhausted, so a caller checks once after a group of fields.

#include <cstddef>
#include <cstdint>

namespace Kyed {

class VorbisBitReader {
public:
    VorbisBitReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // The next bits bits (at most 32) as a number, the first bit read the least significant; past
    // the end, 0 with the reader at the end. The bytes they lie in (five at most) are read whole.
    std::uint32_t read(unsigned bits) {
        if (bits > bitsLeft()) {
            position_ = size_ * 8;
            exhausted_ = true;
            return 0;
        }
        const std::size_t first = position_ / 8;
        const std::size_t end = (position_ + bits + 7) / 8;
        std::uint64_t value = 0;
        for (std::size_t byte = first; byte < end; ++byte) {
            value |= std::uint64_t(bytes_[byte]) << (8 * (byte - first));
        }
        value >>= position_ % 8;
        position_ += bits;
        return std::uint32_t(value & ((std::uint64_t(1) << bits) - 1));
    }

    // The next bits (at most 24) without moving on, the first the least significant; the bits past
    // the end read as 0 (bitsLeft tells how many are real).
    std::uint32_t peek(unsigned bits) const {
        const std::size_t byte = position_ >> 3;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4 && byte + i < size_; ++i) {
            value |= std::uint32_t(bytes_[byte + i]) << (8 * i);
        }
        return (value >> (position_ & 7)) & ((std::uint32_t(1) << bits) - 1);
    }

    // Moves bits bits on without reading them; exhausted when fewer remain.
    void skip(std::uint64_t bits) {
        if (bits > bitsLeft()) {
            position_ = size_ * 8;
            exhausted_ = true;
            return;
        }
        position_ += static_cast<std::size_t>(bits);
    }

    std::uint64_t bitsLeft() const { return std::uint64_t(size_) * 8 - position_; }
    // The bit position of the next field, counted from the packet's first bit.
    std::size_t position() const { return position_; }
    // Whether a read or a skip went past the last bit.
    bool exhausted() const { return exhausted_; }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

// The number of bits needed to write value (0 for 0): the width of a field that holds it.
inline unsigned vorbisBitCount(std::uint64_t value) {
    unsigned bits = 0;
    for (; value != 0; value >>= 1) {
        ++bits;
    }
    return bits;
}

} // namespace Kyed
