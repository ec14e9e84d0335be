#include "effect/nodes/texture/cross_fade_bytes.h"

#include "base/cpu_features.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if KY_X86_DISPATCH
#include <immintrin.h>
#endif

namespace Kyed::Effect {

namespace {

constexpr std::int32_t weightBits = 14;
constexpr std::int32_t fullWeight = 1 << weightBits;

std::uint8_t mixByte(std::uint8_t a, std::uint8_t b, std::int32_t weight) {
    return std::uint8_t((a * (fullWeight - weight) + b * weight + fullWeight / 2) >> weightBits);
}

#if defined(__SSE2__)
// Eight bytes of a and b (the low or high half of 16) as 32-bit mixed values in two registers:
// (a, b) pairs of 16-bit values multiplied by (16384 - weight, weight) and summed.
__m128i mixHalf(__m128i pairs, __m128i weights, __m128i round) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), weights);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, round), weightBits),
                           _mm_srai_epi32(_mm_add_epi32(high, round), weightBits));
}
#endif

#if KY_X86_DISPATCH
// The same with 32 bytes a step as a + (b - a) weight: the rounded high product of d = b - a and
// 2 weight is (d weight + 8192) >> 14, and a 16384 added before the shift passes it unchanged, so
// the bytes are exactly those of the sum above (for weights below 16384). Unpacking and packing
// work within each 128-bit half, so the bytes come out in order; how many were mixed.
__attribute__((target("avx2"))) std::size_t crossFadeAvx2(const std::uint8_t* a,
                                                          const std::uint8_t* b, std::size_t count,
                                                          std::int32_t weight, std::uint8_t* out) {
    const __m256i doubled = _mm256_set1_epi16(std::int16_t(2 * weight));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i firstLow = _mm256_unpacklo_epi8(first, zero);
        const __m256i firstHigh = _mm256_unpackhi_epi8(first, zero);
        const __m256i stepLow =
            _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(second, zero), firstLow),
                                doubled);
        const __m256i stepHigh =
            _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(second, zero), firstHigh),
                                doubled);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_add_epi16(firstLow, stepLow),
                                                _mm256_add_epi16(firstHigh, stepHigh)));
    }
    return i;
}
#endif

} // namespace

std::int32_t crossFadeWeight(double t) {
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return fullWeight;
    return std::int32_t(std::lround(t * fullWeight));
}

void crossFadeBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                    std::int32_t weight, std::uint8_t* out) {
    std::size_t i = 0;
#if KY_X86_DISPATCH
    // The full weight is b itself, and 2 x 16384 would not fit the wide path's 16-bit factor.
    if (Kyen::hasAvx2() && weight < fullWeight)
        i = crossFadeAvx2(a, b, count, weight, out);
#endif
#if defined(__SSE2__)
    const __m128i weights =
        _mm_set1_epi32(std::int32_t(std::uint32_t(weight) << 16 | std::uint32_t(fullWeight - weight)));
    const __m128i round = _mm_set1_epi32(fullWeight / 2);
    for (; i + 16 <= count; i += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Bytes a0 b0 a1 b1 ...: with zeros between, each 32-bit lane holds one (a, b) pair.
        const __m128i low = mixHalf(_mm_unpacklo_epi8(first, second), weights, round);
        const __m128i high = mixHalf(_mm_unpackhi_epi8(first, second), weights, round);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = mixByte(a[i], b[i], weight);
}

} // namespace Kyed::Effect
