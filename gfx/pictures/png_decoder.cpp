// PNG decoding through libpng's classic read interface. libpng reports errors by long jump, so the
// functions that set the jump point (decodeCore, readInfoCore) hold no C++ object with a
// destructor: everything they use lives in a plain record owned by their caller, and the row
// buffers are malloc'd and freed on both paths. The call's own handlers keep libpng's error text
// in the record and drop its warnings: the library never writes to standard error.

#include "gfx/pictures/image_decoders.h"

#include "base/file_system.h"
#include "gfx/pictures/image_rows.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

namespace {

constexpr std::size_t signatureSize = 8;
constexpr png_alloc_size_t maxChunkBytes = 8u << 20;

// Where the bytes come from: a stream (the signature already consumed) or memory.
struct PngSource {
    std::istream* stream = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

// The whole state of one decode or header read. Trivially destructible on purpose.
struct PngCall {
    PngSource* source;
    Ky::Image* image;
    bool mirror;
    bool flip;
    bool bgr;
    png_structp png;
    png_infop info;
    std::uint8_t* scratch; // mirrored rows: one row, or the whole picture when interlaced
    png_bytep* rowPointers;
    Ky::ImageInfo result;
    char message[decodeMessageSize]; // libpng's text of the error that ended the call
};

void pngError(png_structp png, png_const_charp message) {
    PngCall* call = static_cast<PngCall*>(png_get_error_ptr(png));
    std::snprintf(call->message, sizeof call->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a questionable colour profile, a chunk out of place) do not stop the decode and are
// nobody's business but the picture's author.
void pngWarning(png_structp, png_const_charp) {}

// Ends the call with the text of a damage at offset (from the file's start).
[[noreturn]] void pngErrorAt(png_structp png, const char* what, std::size_t offset) {
    char text[decodeMessageSize];
    std::snprintf(text, sizeof text, "%s at offset %zu", what, offset);
    png_error(png, text);
}

void pngReadFromStream(png_structp png, png_bytep out, png_size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    std::istream& stream = *source->stream;
    if (stream.eof())
        pngErrorAt(png, "the file ends", source->position);
    bool failed = false;
    try {
        stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        failed = stream.fail() || stream.bad();
        source->position += static_cast<std::size_t>(stream.gcount());
    } catch (...) {
        failed = true;
    }
    if (failed)
        pngErrorAt(png, stream.eof() ? "the file ends" : "stream failure", source->position);
}

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->position >= source->size || source->size - source->position < count)
        pngErrorAt(png, "the data ends", source->size);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void releaseCall(PngCall* call) {
    std::free(call->scratch);
    call->scratch = nullptr;
    std::free(call->rowPointers);
    call->rowPointers = nullptr;
    if (call->png != nullptr)
        png_destroy_read_struct(&call->png, call->info != nullptr ? &call->info : nullptr, nullptr);
    call->png = nullptr;
    call->info = nullptr;
}

// Creates the structures and installs the callbacks; false when libpng cannot start.
bool createStructs(PngCall* call) {
    call->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, call, pngError, pngWarning);
    if (call->png == nullptr) {
        std::snprintf(call->message, sizeof call->message, "libpng cannot start");
        return false;
    }
    // libpng buffers a whole metadata chunk before checking it, at whatever length the chunk
    // claims; the decoder needs none of them, so they are skipped unread (a damaged length then
    // costs no allocation), and no other chunk may be buffered beyond a modest size.
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL";
    png_set_keep_unknown_chunks(call->png, PNG_HANDLE_CHUNK_NEVER, skipped,
                                int(sizeof skipped / 5));
    png_set_chunk_malloc_max(call->png, maxChunkBytes);
    call->info = png_create_info_struct(call->png);
    if (call->info == nullptr) {
        png_destroy_read_struct(&call->png, nullptr, nullptr);
        call->png = nullptr;
        std::snprintf(call->message, sizeof call->message, "libpng cannot start");
        return false;
    }
    return true;
}

void startReading(PngCall* call) {
    PngSource* source = call->source;
    if (source->stream != nullptr) {
        png_set_read_fn(call->png, source, pngReadFromStream);
        png_set_sig_bytes(call->png, signatureSize);
    } else {
        png_set_read_fn(call->png, source, pngReadFromMemory);
    }
    png_read_info(call->png, call->info);
}

// The channels the decoder produces for the header's colour type (see the transformations).
unsigned decodedChannels(int colorType, bool hasTrns, bool bgr) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return hasTrns ? 2 : 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
        return (hasTrns || bgr) ? 4 : 3;
    default:
        return 4;
    }
}

bool readInfoCore(PngCall* call) {
    if (!createStructs(call))
        return false;
    if (setjmp(png_jmpbuf(call->png))) {
        releaseCall(call);
        call->result = Ky::ImageInfo();
        return false;
    }
    startReading(call);
    const png_uint_32 width = png_get_image_width(call->png, call->info);
    const png_uint_32 height = png_get_image_height(call->png, call->info);
    const int colorType = png_get_color_type(call->png, call->info);
    const bool hasTrns = png_get_valid(call->png, call->info, PNG_INFO_tRNS) != 0;
    call->result.channels =
        static_cast<std::uint8_t>(decodedChannels(colorType, hasTrns, call->bgr));
    call->result.width = static_cast<std::uint16_t>(width);
    call->result.height = static_cast<std::uint16_t>(height);
    releaseCall(call);
    return true;
}

std::uint8_t* allocatePngPixels(Ky::Image* image, unsigned channels, std::uint32_t width,
                                std::uint32_t height) noexcept {
    try {
        return image->allocate(channels, width, height);
    } catch (...) {
        return nullptr;
    }
}

bool decodeCore(PngCall* call) {
    if (!createStructs(call))
        return false;
    if (setjmp(png_jmpbuf(call->png))) {
        releaseCall(call);
        call->image->unmap(false);
        return false;
    }
    startReading(call);
    png_structp png = call->png;
    png_infop info = call->info;
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    else if (bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    else if (bitDepth == 16)
        png_set_strip_16(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    call->image->setBgr(false);
    if (call->bgr && (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE ||
                      colorType == PNG_COLOR_TYPE_RGB_ALPHA)) {
        png_set_bgr(png);
        call->image->setBgr(true);
        if (colorType != PNG_COLOR_TYPE_RGB_ALPHA)
            png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const unsigned channels = png_get_channels(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != 8 || rowBytes != std::size_t(width) * channels)
        png_error(png, "unexpected row layout");
    // A picture no image (or, in the context, no texture) may hold is refused before it is
    // decoded.
    const std::uint32_t limit = Ky::Image::sideLimit();
    if (width > limit || height > limit) {
        char text[decodeMessageSize];
        std::snprintf(text, sizeof text,
                      "a picture of %ux%u, larger than the largest texture side (%u)",
                      unsigned(width), unsigned(height), unsigned(limit));
        png_error(png, text);
    }
    std::uint8_t* pixels = allocatePngPixels(call->image, channels, width, height);
    if (pixels == nullptr)
        png_error(png, "image allocation refused");

    if (call->mirror && passes == 1) {
        // Row by row through one scratch row.
        call->scratch = static_cast<std::uint8_t*>(std::malloc(rowBytes));
        if (call->scratch == nullptr)
            png_error(png, "out of memory");
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, call->scratch, nullptr);
            ImageRows::copyMirrored(ImageRows::storedRow(pixels, rowBytes, height, y, call->flip),
                                    call->scratch, width, channels);
        }
    } else {
        // The passes of an interlaced picture combine rows already read, so with mirror it is
        // decoded whole into scratch memory first (the image's own storage may be write-only
        // mapped memory, which must not be read back).
        const bool viaScratch = call->mirror;
        if (viaScratch) {
            call->scratch = static_cast<std::uint8_t*>(std::malloc(rowBytes * height));
            if (call->scratch == nullptr)
                png_error(png, "out of memory");
        }
        call->rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
        if (call->rowPointers == nullptr)
            png_error(png, "out of memory");
        for (png_uint_32 i = 0; i < height; ++i) {
            call->rowPointers[i] =
                viaScratch ? call->scratch + rowBytes * i
                           : ImageRows::storedRow(pixels, rowBytes, height, i, call->flip);
        }
        png_read_image(png, call->rowPointers);
        if (viaScratch) {
            for (png_uint_32 y = 0; y < height; ++y)
                ImageRows::copyMirrored(
                    ImageRows::storedRow(pixels, rowBytes, height, y, call->flip),
                    call->scratch + rowBytes * y, width, channels);
        }
    }
    png_read_end(png, nullptr);
    releaseCall(call);
    call->image->unmap(false);
    return true;
}

PngCall makeCall(PngSource* source, Ky::Image* image, bool mirror, bool flip, bool bgr) {
    return PngCall{source, image, mirror, flip, bgr, nullptr, nullptr, nullptr, nullptr, {}, {}};
}

bool decode(PngCall* call, std::string* error) {
    if (decodeCore(call))
        return true;
    setDecodeError(error, call->message);
    return false;
}

constexpr const char* notPngText = "not a PNG file";

// Reads the first bytes of the stream: whether they are the PNG signature.
bool consumeSignature(std::istream& stream) {
    png_byte signature[signatureSize] = {};
    stream.read(reinterpret_cast<char*>(signature), signatureSize);
    return stream && png_sig_cmp(signature, 0, signatureSize) == 0;
}

// Opens the file and consumes its signature; null when it cannot be opened or is no PNG.
std::unique_ptr<std::istream> openPngFile(const char* name, Kyen::FileSystem& fileSystem) {
    std::unique_ptr<std::istream> stream = fileSystem.openRead(name, nullptr);
    if (!stream || !consumeSignature(*stream))
        return nullptr;
    return stream;
}

} // namespace

bool isPngData(const void* data, std::size_t size) {
    return data != nullptr && size >= signatureSize &&
           png_sig_cmp(static_cast<png_const_bytep>(data), 0, signatureSize) == 0;
}

bool isPngFile(const char* name, Kyen::FileSystem& fileSystem) {
    return openPngFile(name, fileSystem) != nullptr;
}

bool decodePngFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
                   bool flip, bool bgr, std::string* error) {
    if (image == nullptr) {
        setDecodeError(error, noImageText);
        return false;
    }
    std::unique_ptr<std::istream> stream = fileSystem.openRead(name, nullptr);
    if (!stream) {
        setDecodeError(error, unopenedText);
        return false;
    }
    if (!consumeSignature(*stream)) {
        setDecodeError(error, notPngText);
        return false;
    }
    PngSource source;
    source.stream = stream.get();
    source.position = signatureSize; // read by consumeSignature
    PngCall call = makeCall(&source, image, mirror, flip, bgr);
    return decode(&call, error);
}

bool decodePngMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                     bool bgr, std::string* error) {
    if (image == nullptr) {
        setDecodeError(error, noImageText);
        return false;
    }
    if (data == nullptr || size < signatureSize + 1) {
        setDecodeError(error, notPngText);
        return false;
    }
    PngSource source;
    source.data = static_cast<const std::uint8_t*>(data);
    source.size = size;
    PngCall call = makeCall(&source, image, mirror, flip, bgr);
    return decode(&call, error);
}

Ky::ImageInfo readPngInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr) {
    std::unique_ptr<std::istream> stream = openPngFile(name, fileSystem);
    if (!stream)
        return {};
    PngSource source;
    source.stream = stream.get();
    source.position = signatureSize;
    PngCall call = makeCall(&source, nullptr, false, false, bgr);
    return readInfoCore(&call) ? call.result : Ky::ImageInfo();
}

Ky::ImageInfo readPngInfoMemory(const void* data, std::size_t size, bool bgr) {
    if (data == nullptr || size < signatureSize + 1)
        return {};
    PngSource source;
    source.data = static_cast<const std::uint8_t*>(data);
    source.size = size;
    PngCall call = makeCall(&source, nullptr, false, false, bgr);
    return readInfoCore(&call) ? call.result : Ky::ImageInfo();
}
