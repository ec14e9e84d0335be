#include "gfx/video/anim_theora_convert.h"

#include "base/colour_space.h"
#include "gfx/pictures/image.h"
#include "gfx/video/theora_rgb_avx512.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Ky {

namespace {

std::uint8_t clampByte(std::int32_t value) {
    return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The transform of one pixel, stored R, G, B, 255: 76284 (Y' - 16) plus 104595 Cr',
// -53281 Cr' - 25690 Cb' and 132186 Cb' for R, G and B (Cb' = Cb - 128, Cr' = Cr - 128), shifted
// down by 16 and clamped. Every faster path gives exactly these bytes.
void rgbPixel(std::uint8_t luma, std::uint8_t cb, std::uint8_t cr, std::uint8_t* out) {
    const std::int32_t y = 76284 * (std::int32_t(luma) - 16);
    const std::int32_t u = std::int32_t(cb) - 128;
    const std::int32_t v = std::int32_t(cr) - 128;
    out[0] = clampByte((y + 104595 * v) >> 16);
    out[1] = clampByte((y - 53281 * v - 25690 * u) >> 16);
    out[2] = clampByte((y + 132186 * u) >> 16);
    out[3] = 255;
}

#if defined(__SSE2__)
// The same sums split so that 16-bit multiplies reach them: with L = Y' - 16, each coefficient
// is a multiple of 65536 plus a remainder below 32768 in size, so that
//   R = (L + 2 Cr') + ((10748 L - 26477 Cr') >> 16)
//   G = (L - Cr') + ((10748 L + 12255 Cr' - 25690 Cb') >> 16)
//   B = (L + 2 Cb') + ((10748 L + 1114 Cb') >> 16)
// exactly (the whole multiples pass the arithmetic shift unchanged). The remainders are pair
// products summed in 32 bits; the packs saturate to 0-255 as the clamp does.
__m128i pairCoefficients(std::int16_t first, std::int16_t second) {
    return _mm_set_epi16(second, first, second, first, second, first, second, first);
}

// Four 16-bit whole parts (the low or high half of whole) plus four 32-bit remainders >> 16.
__m128i channelHalf(__m128i whole, bool high, __m128i remainder) {
    const __m128i widened =
        high ? _mm_unpackhi_epi16(whole, whole) : _mm_unpacklo_epi16(whole, whole);
    return _mm_add_epi32(_mm_srai_epi32(widened, 16), _mm_srai_epi32(remainder, 16));
}

// One channel of eight pixels from its whole parts and the pairs multiplied by coefficients.
__m128i channel8(__m128i whole, __m128i pairsLow, __m128i pairsHigh, __m128i coefficients,
                 __m128i extraLow, __m128i extraHigh) {
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(pairsLow, coefficients), extraLow);
    const __m128i high = _mm_add_epi32(_mm_madd_epi16(pairsHigh, coefficients), extraHigh);
    return _mm_packs_epi32(channelHalf(whole, false, low), channelHalf(whole, true, high));
}

// R, G and B of eight pixels as 16-bit values (L, U and V: Y' - 16, Cb', Cr').
void rgb8(__m128i l, __m128i u, __m128i v, __m128i rgb[3]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lvLow = _mm_unpacklo_epi16(l, v);
    const __m128i lvHigh = _mm_unpackhi_epi16(l, v);
    const __m128i luLow = _mm_unpacklo_epi16(l, u);
    const __m128i luHigh = _mm_unpackhi_epi16(l, u);
    const __m128i uCoefficient = pairCoefficients(-25690, 0);
    const __m128i uLow = _mm_madd_epi16(_mm_unpacklo_epi16(u, zero), uCoefficient);
    const __m128i uHigh = _mm_madd_epi16(_mm_unpackhi_epi16(u, zero), uCoefficient);
    const __m128i l2v = _mm_add_epi16(l, _mm_add_epi16(v, v));
    const __m128i l2u = _mm_add_epi16(l, _mm_add_epi16(u, u));
    rgb[0] = channel8(l2v, lvLow, lvHigh, pairCoefficients(10748, -26477), zero, zero);
    rgb[1] =
        channel8(_mm_sub_epi16(l, v), lvLow, lvHigh, pairCoefficients(10748, 12255), uLow, uHigh);
    rgb[2] = channel8(l2u, luLow, luHigh, pairCoefficients(10748, 1114), zero, zero);
}

// Sixteen pixels of four bytes: the bytes of first, second and third, then 255.
void interleave16(__m128i first, __m128i second, __m128i third, std::uint8_t* out) {
    const __m128i opaque = _mm_set1_epi8(-1);
    const __m128i pairsLow = _mm_unpacklo_epi8(first, second);
    const __m128i pairsHigh = _mm_unpackhi_epi8(first, second);
    const __m128i restLow = _mm_unpacklo_epi8(third, opaque);
    const __m128i restHigh = _mm_unpackhi_epi8(third, opaque);
    __m128i* pixels = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(pixels, _mm_unpacklo_epi16(pairsLow, restLow));
    _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi16(pairsLow, restLow));
    _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi16(pairsHigh, restHigh));
    _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi16(pairsHigh, restHigh));
}

// Sixteen pixels R, G, B, 255.
void rgb16(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
           std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr));
    const __m128i sixteen = _mm_set1_epi16(16);
    const __m128i half = _mm_set1_epi16(128);
    __m128i low[3];
    __m128i high[3];
    rgb8(_mm_sub_epi16(_mm_unpacklo_epi8(y, zero), sixteen),
         _mm_sub_epi16(_mm_unpacklo_epi8(u, zero), half),
         _mm_sub_epi16(_mm_unpacklo_epi8(v, zero), half), low);
    rgb8(_mm_sub_epi16(_mm_unpackhi_epi8(y, zero), sixteen),
         _mm_sub_epi16(_mm_unpackhi_epi8(u, zero), half),
         _mm_sub_epi16(_mm_unpackhi_epi8(v, zero), half), high);
    interleave16(_mm_packus_epi16(low[0], high[0]), _mm_packus_epi16(low[1], high[1]),
                 _mm_packus_epi16(low[2], high[2]), out);
}

// Sixteen pixels Y', Cb, Cr, 255.
void ycbcr16(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
             std::uint8_t* out) {
    interleave16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr)), out);
}
#endif

// The linear value of each encoded byte (255 stays 255, so an opaque alpha may pass through).
using ByteTable = std::array<std::uint8_t, 256>;

const ByteTable& linearBytes() {
    static const ByteTable table = [] {
        ByteTable single{};
        for (int i = 0; i < 256; ++i)
            single[std::size_t(i)] =
                std::uint8_t(std::lround(srgbToLinear(float(i) / 255.0f) * 255.0f));
        return single;
    }();
    return table;
}

// The linear values of every pair of encoded bytes, indexed and stored in memory order (read and
// written through memcpy, so the same on any byte order): 128 KiB, built on first use. Two bytes
// a look-up halve the look-ups of a byte table.
using PairTable = std::array<std::uint16_t, 65536>;

const PairTable& linearPairs() {
    static const PairTable table = [] {
        const ByteTable& single = linearBytes();
        PairTable pairs{};
        for (std::uint32_t v = 0; v < 65536; ++v) {
            const auto pair = std::uint16_t(v);
            std::uint8_t bytes[2];
            std::memcpy(bytes, &pair, 2);
            const std::uint8_t linear[2] = {single[bytes[0]], single[bytes[1]]};
            std::memcpy(&pairs[v], linear, 2);
        }
        return pairs;
    }();
    return table;
}

// The R, G, B of count pixels of four bytes made linear in place; the fourth byte, an opaque
// alpha, maps to itself.
void makeLinear(std::uint8_t* pixels, std::int64_t count, const PairTable& pairs) {
    for (std::int64_t i = 0; i < 2 * count; ++i) {
        std::uint16_t pair;
        std::memcpy(&pair, pixels + 2 * i, 2);
        std::memcpy(pixels + 2 * i, &pairs[pair], 2);
    }
}

// Pixels whose chroma samples sit at the same index as their luma, made linear with Linear: 64
// at a time where the processor has AVX-512 (made linear in its registers), then sixteen where
// SSE2 is there, then one by one, the pixels of the narrower steps made linear afterwards while
// they are in the nearest cache.
template <bool Linear>
void rgbSpan(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
             std::int64_t count, std::uint8_t* out) {
    std::int64_t i = 0;
#if KY_X86_AVX512_DISPATCH
    if (Kyen::hasAvx512Vbmi())
        i = rgbSpanAvx512(luma, cb, cr, count, out, Linear ? linearBytes().data() : nullptr);
#endif
    const std::int64_t narrow = i;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
        rgb16(luma + i, cb + i, cr + i, out + 4 * i);
#endif
    for (; i < count; ++i)
        rgbPixel(luma[i], cb[i], cr[i], out + 4 * i);
    if (Linear)
        makeLinear(out + 4 * narrow, count - narrow, linearPairs());
}

void ycbcrSpan(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
               std::int64_t count, std::uint8_t* out) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
        ycbcr16(luma + i, cb + i, cr + i, out + 4 * i);
#endif
    for (; i < count; ++i) {
        out[4 * i] = luma[i];
        out[4 * i + 1] = cb[i];
        out[4 * i + 2] = cr[i];
        out[4 * i + 3] = 255;
    }
}

// Each of count samples written twice in a row.
void doubleSamples(const std::uint8_t* __restrict in, std::int64_t count,
                   std::uint8_t* __restrict out) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i* doubled = reinterpret_cast<__m128i*>(out + 2 * i);
        _mm_storeu_si128(doubled, _mm_unpacklo_epi8(samples, samples));
        _mm_storeu_si128(doubled + 1, _mm_unpackhi_epi8(samples, samples));
    }
#endif
    for (; i < count; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];
    }
}

using SpanConverter = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                               std::int64_t, std::uint8_t*);

// One picture row: luma from column x0 on, chroma at column x >> ChromaShift. Halved chroma is
// widened a chunk at a time into buffers on the stack, then converted like full chroma.
template <int ChromaShift, SpanConverter Span>
void convertRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                std::int64_t x0, std::int64_t width, std::uint8_t* out) {
    if (ChromaShift == 0) {
        Span(luma + x0, cb + x0, cr + x0, width, out);
        return;
    }
    constexpr std::int64_t chunk = 256;
    // One more sample than chunk / 2 when the chunk starts on an odd column.
    std::uint8_t cbWide[chunk + 2];
    std::uint8_t crWide[chunk + 2];
    for (std::int64_t x = x0; x < x0 + width; x += chunk) {
        const std::int64_t count = std::min(chunk, x0 + width - x);
        const std::int64_t first = x >> 1;
        const std::int64_t samples = ((x + count - 1) >> 1) - first + 1;
        doubleSamples(cb + first, samples, cbWide);
        doubleSamples(cr + first, samples, crWide);
        Span(luma + x, cbWide + (x & 1), crWide + (x & 1), count, out + 4 * (x - x0));
    }
}

using RowConverter = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                              std::int64_t, std::int64_t, std::uint8_t*);

} // namespace

bool convertTheoraFrame(const th_ycbcr_buffer planes, const th_info& info, bool ycbcrOutput,
                        bool linearOutput, Image& image) {
    const int chromaColumnShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
    const int chromaRowShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
    const std::int64_t width = info.pic_width;
    const std::int64_t height = info.pic_height;
    const std::int64_t x0 = info.pic_x;
    const std::int64_t y0 = info.pic_y;
    // Whatever the header says, every byte read lies inside the planes.
    if (width < 1 || height < 1 || x0 + width > planes[0].width || y0 + height > planes[0].height)
        return false;
    const std::int64_t lastChromaColumn = (x0 + width - 1) >> chromaColumnShift;
    const std::int64_t lastChromaRow = (y0 + height - 1) >> chromaRowShift;
    for (int plane = 1; plane < 3; ++plane) {
        if (lastChromaColumn >= planes[plane].width || lastChromaRow >= planes[plane].height)
            return false;
    }
    std::uint8_t* out = image.allocate(4, std::uint32_t(width), std::uint32_t(height));
    if (out == nullptr)
        return false;
    image.setBgr(false);
    RowConverter rowConverter;
    if (ycbcrOutput)
        rowConverter = chromaColumnShift != 0 ? convertRow<1, ycbcrSpan> : convertRow<0, ycbcrSpan>;
    else if (linearOutput)
        rowConverter =
            chromaColumnShift != 0 ? convertRow<1, rgbSpan<true>> : convertRow<0, rgbSpan<true>>;
    else
        rowConverter =
            chromaColumnShift != 0 ? convertRow<1, rgbSpan<false>> : convertRow<0, rgbSpan<false>>;
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t y = y0 + row;
        const std::int64_t chromaRow = y >> chromaRowShift;
        std::uint8_t* rowOut = out + std::size_t(height - 1 - row) * rowBytes;
        rowConverter(planes[0].data + y * planes[0].stride,
                     planes[1].data + chromaRow * planes[1].stride,
                     planes[2].data + chromaRow * planes[2].stride, x0, width, rowOut);
    }
    image.unmap(false);
    return true;
}

} // namespace Ky
