#include "gfx/video/theora_rgb_avx512.h"

#if KY_X86_AVX512_DISPATCH
// GCC 12 warns of an uninitialised value inside its own AVX-512 intrinsics (their "undefined"
// pass-through operand) when they are inlined into functions with a target attribute.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

// Every function here runs only where the processor has these instructions.
#define KY_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace Ky {

namespace {

// The arithmetic of the SSE2 path (anim_theora_convert.cpp: whole multiples of 65536 apart,
// remainders as 16-bit pair products) in each 128-bit lane of the wider registers.
KY_AVX512 __m512i widePairCoefficients(std::int16_t first, std::int16_t second) {
    return _mm512_set1_epi32(
        std::int32_t(std::uint32_t(std::uint16_t(second)) << 16 | std::uint16_t(first)));
}

KY_AVX512 __m512i channelHalf(__m512i whole, bool high, __m512i remainder) {
    const __m512i widened =
        high ? _mm512_unpackhi_epi16(whole, whole) : _mm512_unpacklo_epi16(whole, whole);
    return _mm512_add_epi32(_mm512_srai_epi32(widened, 16), _mm512_srai_epi32(remainder, 16));
}

KY_AVX512 __m512i channel(__m512i whole, __m512i pairsLow, __m512i pairsHigh, __m512i coefficients,
                          __m512i extraLow, __m512i extraHigh) {
    const __m512i low = _mm512_add_epi32(_mm512_madd_epi16(pairsLow, coefficients), extraLow);
    const __m512i high = _mm512_add_epi32(_mm512_madd_epi16(pairsHigh, coefficients), extraHigh);
    return _mm512_packs_epi32(channelHalf(whole, false, low), channelHalf(whole, true, high));
}

// R, G and B as 16-bit values from L, U and V (Y' - 16, Cb', Cr').
KY_AVX512 void rgb(__m512i l, __m512i u, __m512i v, __m512i out[3]) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lvLow = _mm512_unpacklo_epi16(l, v);
    const __m512i lvHigh = _mm512_unpackhi_epi16(l, v);
    const __m512i luLow = _mm512_unpacklo_epi16(l, u);
    const __m512i luHigh = _mm512_unpackhi_epi16(l, u);
    const __m512i uCoefficient = widePairCoefficients(-25690, 0);
    const __m512i uLow = _mm512_madd_epi16(_mm512_unpacklo_epi16(u, zero), uCoefficient);
    const __m512i uHigh = _mm512_madd_epi16(_mm512_unpackhi_epi16(u, zero), uCoefficient);
    const __m512i l2v = _mm512_add_epi16(l, _mm512_add_epi16(v, v));
    const __m512i l2u = _mm512_add_epi16(l, _mm512_add_epi16(u, u));
    out[0] = channel(l2v, lvLow, lvHigh, widePairCoefficients(10748, -26477), zero, zero);
    out[1] = channel(_mm512_sub_epi16(l, v), lvLow, lvHigh, widePairCoefficients(10748, 12255),
                     uLow, uHigh);
    out[2] = channel(l2u, luLow, luHigh, widePairCoefficients(10748, 1114), zero, zero);
}

// Each byte of x replaced by table[x], the table in four registers of 64 entries.
KY_AVX512 __m512i lookUp(__m512i x, const __m512i table[4]) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], x, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], x, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

} // namespace

KY_AVX512 std::int64_t rgbSpanAvx512(const std::uint8_t* luma, const std::uint8_t* cb,
                                     const std::uint8_t* cr, std::int64_t count, std::uint8_t* out,
                                     const std::uint8_t* linearTable) {
    __m512i table[4];
    if (linearTable != nullptr) {
        for (int i = 0; i < 4; ++i)
            table[i] = _mm512_loadu_si512(linearTable + 64 * i);
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sixteen = _mm512_set1_epi16(16);
    const __m512i half = _mm512_set1_epi16(128);
    const __m512i opaque = _mm512_set1_epi8(-1);
    std::int64_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i y = _mm512_loadu_si512(luma + i);
        const __m512i u = _mm512_loadu_si512(cb + i);
        const __m512i v = _mm512_loadu_si512(cr + i);
        __m512i low[3];
        __m512i high[3];
        rgb(_mm512_sub_epi16(_mm512_unpacklo_epi8(y, zero), sixteen),
            _mm512_sub_epi16(_mm512_unpacklo_epi8(u, zero), half),
            _mm512_sub_epi16(_mm512_unpacklo_epi8(v, zero), half), low);
        rgb(_mm512_sub_epi16(_mm512_unpackhi_epi8(y, zero), sixteen),
            _mm512_sub_epi16(_mm512_unpackhi_epi8(u, zero), half),
            _mm512_sub_epi16(_mm512_unpackhi_epi8(v, zero), half), high);
        // Lane k of each channel holds pixels 16k to 16k + 15 in order.
        const __m512i r = _mm512_packus_epi16(low[0], high[0]);
        const __m512i g = _mm512_packus_epi16(low[1], high[1]);
        const __m512i b = _mm512_packus_epi16(low[2], high[2]);
        const __m512i pairsLow = _mm512_unpacklo_epi8(r, g);
        const __m512i pairsHigh = _mm512_unpackhi_epi8(r, g);
        const __m512i restLow = _mm512_unpacklo_epi8(b, opaque);
        const __m512i restHigh = _mm512_unpackhi_epi8(b, opaque);
        // Lane k of quarter q holds pixels 16k + 4q to 16k + 4q + 3; the lanes are then
        // transposed so that each register holds sixteen pixels in order.
        const __m512i quarter0 = _mm512_unpacklo_epi16(pairsLow, restLow);
        const __m512i quarter1 = _mm512_unpackhi_epi16(pairsLow, restLow);
        const __m512i quarter2 = _mm512_unpacklo_epi16(pairsHigh, restHigh);
        const __m512i quarter3 = _mm512_unpackhi_epi16(pairsHigh, restHigh);
        const __m512i lanes01Of01 = _mm512_shuffle_i64x2(quarter0, quarter1, 0x44);
        const __m512i lanes01Of23 = _mm512_shuffle_i64x2(quarter2, quarter3, 0x44);
        const __m512i lanes23Of01 = _mm512_shuffle_i64x2(quarter0, quarter1, 0xEE);
        const __m512i lanes23Of23 = _mm512_shuffle_i64x2(quarter2, quarter3, 0xEE);
        __m512i pixels[4] = {_mm512_shuffle_i64x2(lanes01Of01, lanes01Of23, 0x88),
                             _mm512_shuffle_i64x2(lanes01Of01, lanes01Of23, 0xDD),
                             _mm512_shuffle_i64x2(lanes23Of01, lanes23Of23, 0x88),
                             _mm512_shuffle_i64x2(lanes23Of01, lanes23Of23, 0xDD)};
        for (int p = 0; p < 4; ++p) {
            if (linearTable != nullptr)
                pixels[p] = lookUp(pixels[p], table);
            _mm512_storeu_si512(out + 4 * i + 64 * p, pixels[p]);
        }
    }
    return i;
}

} // namespace Ky

#endif
