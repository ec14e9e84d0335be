#pragma once
// The byte scrambling of KYAR archives: every stored entry and the packed directory pass through it.
//
// The format's constants (every reader and every writer of KYAR archives uses exactly these):
//
//   seed     The length that seeds a scrambled range: an entry's unpackedSize when it is not 0,
//            else its size; the packed directory's length P. Taken as 32 bits.
//   base     The exclusive-or of the seed's four bytes: s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24),
//            with s the seed as an unsigned 32-bit value.
//   count    The rolling count of the byte at position p of the range (p = 0 for its first byte):
//            base + p, modulo 2^32.
//   amount   The rotation of that byte: rotationCycle[count mod 8], so the rotation amounts repeat
//            along the range with a period of eight bytes.
//   reading  stored byte -> rotate LEFT within its 8 bits by amount -> exclusive-or with mask.
//   writing  the inverse: exclusive-or with mask, then rotate RIGHT by amount.
//
// The transform works on whole blocks; a block may start at any position of the range.

#include <cstddef>
#include <cstdint>

namespace Kyar::Swizzle {

// Rotation amounts, indexed by count mod 8.
inline constexpr std::uint8_t rotationCycle[8] = {3, 7, 2, 6, 1, 5, 0, 4};

// Combined with every byte by exclusive-or.
inline constexpr std::uint8_t mask = 0x5C;

// The base of the rolling count for a range seeded from seedLength.
constexpr std::uint32_t baseFor(std::uint32_t seedLength) {
    return (seedLength ^ (seedLength >> 8) ^ (seedLength >> 16) ^ (seedLength >> 24));
}

// Turns size stored bytes back into the original bytes, in place. count is the rolling count of the
// first byte (base + its position in the range).
void unscramble(char* data, std::size_t size, std::uint32_t count);

// The inverse of unscramble: turns original bytes into stored bytes, in place.
void scramble(char* data, std::size_t size, std::uint32_t count);

} // namespace Kyar::Swizzle
