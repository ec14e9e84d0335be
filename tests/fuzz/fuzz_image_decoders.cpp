// Reads arbitrary bytes as PNG and JPEG data in memory: every header reader and decoder gives a
// result (never a crash, a hang or an allocation beyond the picture's stated size), and a decode
// that succeeds leaves exactly channels x width x height bytes that agree with its header; a decode
// that fails gives its reason.

#include "gfx/pictures/image.h"
#include "gfx/pictures/image_decoders.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Pictures up to this many pixels are decoded; larger headers cost memory, not coverage.
constexpr std::uint64_t maxPixels = 1u << 20;

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void decode(bool (*decoder)(const void*, std::size_t, Ky::Image*, bool, bool, bool, std::string*),
            const Ky::ImageInfo& info, const std::uint8_t* data, std::size_t size, bool mirror,
            bool flip, bool bgr) {
    if (!info.isValid() || std::uint64_t(info.width) * info.height > maxPixels)
        return;
    Ky::Image image(false);
    std::string error;
    if (!decoder(data, size, &image, mirror, flip, bgr, &error)) {
        check(!error.empty()); // every failure says why
        return;
    }
    check(image.isValid());
    check(image.data() == nullptr);
    check(image.pixels().size() == image.byteSize());
    check(image.channels() == info.channels);
    check(image.width() == info.width && image.height() == info.height);
    check(!image.bgr() || image.channels() == 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t options = size > 0 ? data[size - 1] : 0;
    const bool mirror = options & 1;
    const bool flip = options & 2;
    const bool bgr = options & 4;

    const Ky::ImageInfo png = readPngInfoMemory(data, size, bgr);
    const Ky::ImageInfo jpeg = readJpegInfoMemory(data, size, bgr);
    check(isJpegData(data, size) == readJpegInfoMemory(data, size, false).isValid());
    if (isPngData(data, size))
        decode(decodePngMemory, png, data, size, mirror, flip, bgr);
    else
        check(!png.isValid());
    decode(decodeJpegMemory, jpeg, data, size, mirror, flip, bgr);

    // The choice by signature, as the loaders make it.
    const Ky::ImageInfo chosen = Ky::Image::readInfoMemory(data, size, bgr);
    if (chosen.isValid() && std::uint64_t(chosen.width) * chosen.height <= maxPixels) {
        Ky::Image image(false);
        if (image.loadMemory(data, size, mirror, flip, bgr))
            check(image.pixels().size() == image.byteSize());
    }
    return 0;
}
