#include "gfx/anim_theora_convert.h"

#include "gfx/image.h"

#include <algorithm>
#include <cstdint>

namespace Ky {

namespace {

std::uint8_t clampByte(std::int32_t value) {
    return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Pixels whose chroma samples sit at the same index as their luma. Plain loops over arrays
// without branches per pixel, so that the compiler vectorises them.
void rgbSpan(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict cb,
             const std::uint8_t* __restrict cr, std::int64_t count, std::uint8_t* __restrict out) {
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t y = 76284 * (std::int32_t(luma[i]) - 16);
        const std::int32_t u = std::int32_t(cb[i]) - 128;
        const std::int32_t v = std::int32_t(cr[i]) - 128;
        out[3 * i] = clampByte((y + 104595 * v) >> 16);
        out[3 * i + 1] = clampByte((y - 53281 * v - 25690 * u) >> 16);
        out[3 * i + 2] = clampByte((y + 132186 * u) >> 16);
    }
}

// Each of count samples written twice in a row.
void doubleSamples(const std::uint8_t* __restrict in, std::int64_t count,
                   std::uint8_t* __restrict out) {
    for (std::int64_t i = 0; i < count; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];
    }
}

// One picture row: luma from column x0 on, chroma at column x >> ChromaShift. Halved chroma is
// widened a chunk at a time into buffers on the stack, then converted like full chroma.
template <int ChromaShift>
void rgbRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
            std::int64_t x0, std::int64_t width, std::uint8_t* out) {
    if (ChromaShift == 0) {
        rgbSpan(luma + x0, cb + x0, cr + x0, width, out);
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
        rgbSpan(luma + x, cbWide + (x & 1), crWide + (x & 1), count, out + 3 * (x - x0));
    }
}

template <int ChromaShift>
void ycbcrRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
              std::int64_t x0, std::int64_t width, std::uint8_t* out) {
    for (std::int64_t x = x0; x < x0 + width; ++x, out += 4) {
        out[0] = cr[x >> ChromaShift];
        out[1] = cb[x >> ChromaShift];
        out[2] = luma[x];
        out[3] = 255;
    }
}

using RowConverter = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                              std::int64_t, std::int64_t, std::uint8_t*);

} // namespace

bool convertTheoraFrame(const th_ycbcr_buffer planes, const th_info& info, bool ycbcrOutput,
                        Image& image) {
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
    const unsigned channels = ycbcrOutput ? 4 : 3;
    std::uint8_t* out = image.allocate(channels, std::uint32_t(width), std::uint32_t(height));
    if (out == nullptr)
        return false;
    image.setBgr(ycbcrOutput);
    RowConverter convertRow;
    if (ycbcrOutput)
        convertRow = chromaColumnShift != 0 ? ycbcrRow<1> : ycbcrRow<0>;
    else
        convertRow = chromaColumnShift != 0 ? rgbRow<1> : rgbRow<0>;
    const std::size_t rowBytes = std::size_t(width) * channels;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t y = y0 + row;
        const std::int64_t chromaRow = y >> chromaRowShift;
        convertRow(planes[0].data + y * planes[0].stride,
                   planes[1].data + chromaRow * planes[1].stride,
                   planes[2].data + chromaRow * planes[2].stride, x0, width,
                   out + std::size_t(height - 1 - row) * rowBytes);
    }
    image.unmap(false);
    return true;
}

} // namespace Ky
