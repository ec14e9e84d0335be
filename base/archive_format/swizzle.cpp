#include "base/archive_format/swizzle.h"

#include "base/cpu_features.h"

#include <array>

// Blocks go through SSE2 (and AVX2 where the processor has it, chosen at run time); the byte loop
// handles what is left and every other processor. All paths give the same bytes.
#if KY_X86_DISPATCH
#include <immintrin.h>
#endif

namespace Kyar::Swizzle {

namespace {

// The rotation cycle is eight bytes long, so within a block every group of 8 (or 16, 32) bytes
// starts at the same point of the cycle as the block's first byte: one set of per-byte constants,
// chosen by the first byte's count mod 8, serves the whole block.

constexpr unsigned leftRotation(unsigned count, bool reading) {
    const unsigned amount = rotationCycle[count % 8];
    return reading ? amount : (8 - amount) % 8; // a right rotation is a left one by 8 - amount
}

std::uint8_t rotateLeft(std::uint8_t byte, unsigned shift) {
    return static_cast<std::uint8_t>((byte << shift) | (byte >> ((8 - shift) % 8)));
}

template <bool reading> void transformBytes(char* data, std::size_t size, std::uint32_t count) {
    for (std::size_t i = 0; i < size; ++i) {
        auto byte = static_cast<std::uint8_t>(data[i]);
        const unsigned shift = leftRotation(count + static_cast<std::uint32_t>(i), reading);
        byte = reading ? static_cast<std::uint8_t>(rotateLeft(byte, shift) ^ mask)
                       : rotateLeft(static_cast<std::uint8_t>(byte ^ mask), shift);
        data[i] = static_cast<char>(byte);
    }
}

#if KY_X86_DISPATCH

// Sixteen-bit lanes hold one byte each (the even bytes in the low half, the odd bytes shifted
// down): multiplying by 2^amount moves the byte left, and the bits that leave the low byte land
// in the high one, where an or folds them back. Multipliers per lane and point of the cycle:
struct LaneMultipliers {
    alignas(32) std::uint16_t even[16]; // for the bytes 0, 2, 4, ... of 32
    alignas(32) std::uint16_t odd[16];  // for the bytes 1, 3, 5, ...
};

using CycleMultipliers = std::array<LaneMultipliers, 8>;

constexpr CycleMultipliers makeMultipliers(bool reading) {
    CycleMultipliers table{};
    for (unsigned phase = 0; phase < 8; ++phase) {
        for (unsigned lane = 0; lane < 16; ++lane) {
            table[phase].even[lane] =
                static_cast<std::uint16_t>(1u << leftRotation(phase + 2 * lane, reading));
            table[phase].odd[lane] =
                static_cast<std::uint16_t>(1u << leftRotation(phase + 2 * lane + 1, reading));
        }
    }
    return table;
}

constexpr CycleMultipliers readingMultipliers = makeMultipliers(true);
constexpr CycleMultipliers writingMultipliers = makeMultipliers(false);

template <bool reading>
std::size_t transformSse2(char* data, std::size_t size, std::uint32_t count) {
    const LaneMultipliers& m = (reading ? readingMultipliers : writingMultipliers)[count % 8];
    const __m128i mulEven = _mm_load_si128(reinterpret_cast<const __m128i*>(m.even));
    const __m128i mulOdd = _mm_load_si128(reinterpret_cast<const __m128i*>(m.odd));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i maskBytes = _mm_set1_epi8(static_cast<char>(mask));
    std::size_t done = 0;
    for (; done + 16 <= size; done += 16) {
        auto* at = reinterpret_cast<__m128i*>(data + done);
        __m128i word = _mm_loadu_si128(at);
        if (!reading) {
            word = _mm_xor_si128(word, maskBytes);
        }
        const __m128i even = _mm_mullo_epi16(_mm_and_si128(word, lowBytes), mulEven);
        const __m128i odd = _mm_mullo_epi16(_mm_srli_epi16(word, 8), mulOdd);
        const __m128i evenRotated =
            _mm_and_si128(_mm_or_si128(even, _mm_srli_epi16(even, 8)), lowBytes);
        const __m128i oddRotated =
            _mm_or_si128(_mm_slli_epi16(odd, 8), _mm_andnot_si128(lowBytes, odd));
        word = _mm_or_si128(evenRotated, oddRotated);
        if (reading) {
            word = _mm_xor_si128(word, maskBytes);
        }
        _mm_storeu_si128(at, word);
    }
    return done;
}

template <bool reading>
__attribute__((target("avx2"))) std::size_t transformAvx2(char* data, std::size_t size,
                                                          std::uint32_t count) {
    const LaneMultipliers& m = (reading ? readingMultipliers : writingMultipliers)[count % 8];
    const __m256i mulEven = _mm256_load_si256(reinterpret_cast<const __m256i*>(m.even));
    const __m256i mulOdd = _mm256_load_si256(reinterpret_cast<const __m256i*>(m.odd));
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i maskBytes = _mm256_set1_epi8(static_cast<char>(mask));
    std::size_t done = 0;
    for (; done + 32 <= size; done += 32) {
        auto* at = reinterpret_cast<__m256i*>(data + done);
        __m256i word = _mm256_loadu_si256(at);
        if (!reading) {
            word = _mm256_xor_si256(word, maskBytes);
        }
        const __m256i even = _mm256_mullo_epi16(_mm256_and_si256(word, lowBytes), mulEven);
        const __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(word, 8), mulOdd);
        const __m256i evenRotated =
            _mm256_and_si256(_mm256_or_si256(even, _mm256_srli_epi16(even, 8)), lowBytes);
        const __m256i oddRotated =
            _mm256_or_si256(_mm256_slli_epi16(odd, 8), _mm256_andnot_si256(lowBytes, odd));
        word = _mm256_or_si256(evenRotated, oddRotated);
        if (reading) {
            word = _mm256_xor_si256(word, maskBytes);
        }
        _mm256_storeu_si256(at, word);
    }
    return done;
}

#endif

template <bool reading> void transform(char* data, std::size_t size, std::uint32_t count) {
    std::size_t done = 0;
#if KY_X86_DISPATCH
    // Every group starts at a multiple of 16 bytes, so at the block's point of the cycle.
    if (Kyen::hasAvx2()) {
        done = transformAvx2<reading>(data, size, count);
    }
    done += transformSse2<reading>(data + done, size - done, count);
#endif
    transformBytes<reading>(data + done, size - done, count + static_cast<std::uint32_t>(done));
}

} // namespace

void unscramble(char* data, std::size_t size, std::uint32_t count) {
    transform<true>(data, size, count);
}

void scramble(char* data, std::size_t size, std::uint32_t count) {
    transform<false>(data, size, count);
}

} // namespace Kyar::Swizzle
