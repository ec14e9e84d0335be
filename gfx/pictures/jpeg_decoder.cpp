// JPEG decoding through libjpeg-turbo (the libjpeg 6b interface with its extended colour spaces).
// Library errors long-jump back to the function that set the jump point (decodeCore,
// readInfoCore); those functions hold no C++ object with a destructor, and their scratch row comes
// from the decompressor's own pool, which jpeg_destroy_decompress frees on both paths. The error
// manager keeps the library's text of the error in the call and drops its warnings and traces:
// the library never writes to standard error.

#include "gfx/pictures/image_decoders.h"

#include "base/file_system.h"
#include "gfx/pictures/image_rows.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr std::size_t streamBufferSize = 4096;

// The standard error manager followed by the jump buffer of the call and the text of the error
// that ended it.
struct JpegErrorRecord {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[decodeMessageSize];
};

void jpegErrorExit(j_common_ptr info) {
    JpegErrorRecord* record = reinterpret_cast<JpegErrorRecord*>(info->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    std::snprintf(record->message, sizeof record->message, "%s", text);
    std::longjmp(record->jump, 1);
}

// Warnings (a picture cut short, damaged entropy data) are counted as the library does, and
// traces ignored; neither is printed.
void jpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}

void jpegOutputMessage(j_common_ptr) {}

// ---- Source over a stream. ----

struct JpegStreamSource {
    jpeg_source_mgr manager;
    std::istream* stream;
    JOCTET* buffer;
    boolean startOfFile;
    boolean atEnd; // the buffer holds the substituted end marker
};

void streamInitSource(j_decompress_ptr info) {
    reinterpret_cast<JpegStreamSource*>(info->src)->startOfFile = TRUE;
}

// Up to one buffer of bytes; 0 at the end, when the stream is in error, or when it throws.
std::size_t readSome(std::istream& stream, JOCTET* buffer) {
    try {
        if (!stream.good())
            return 0;
        stream.read(reinterpret_cast<char*>(buffer), streamBufferSize);
        return static_cast<std::size_t>(stream.gcount());
    } catch (...) {
        return 0;
    }
}

boolean streamFillInputBuffer(j_decompress_ptr info) {
    JpegStreamSource* source = reinterpret_cast<JpegStreamSource*>(info->src);
    std::size_t count = readSome(*source->stream, source->buffer);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        // An end-of-image marker in place of the missing data.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
        source->atEnd = TRUE;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    source->startOfFile = FALSE;
    return TRUE;
}

void streamSkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    JpegStreamSource* source = reinterpret_cast<JpegStreamSource*>(info->src);
    std::size_t remaining = static_cast<std::size_t>(count);
    while (remaining > source->manager.bytes_in_buffer) {
        remaining -= source->manager.bytes_in_buffer;
        streamFillInputBuffer(info);
        // At the end of the stream the refill gives only the substituted end marker; skipping
        // on would refill it forever, so the marker is left to be read.
        if (source->atEnd)
            return;
    }
    source->manager.next_input_byte += remaining;
    source->manager.bytes_in_buffer -= remaining;
}

void termSource(j_decompress_ptr) {}

void useStreamSource(j_decompress_ptr info, std::istream* stream) {
    if (info->src == nullptr) {
        JpegStreamSource* source = static_cast<JpegStreamSource*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
        source->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, streamBufferSize));
        info->src = &source->manager;
    }
    JpegStreamSource* source = reinterpret_cast<JpegStreamSource*>(info->src);
    source->manager.init_source = streamInitSource;
    source->manager.fill_input_buffer = streamFillInputBuffer;
    source->manager.skip_input_data = streamSkipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = termSource;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    source->stream = stream;
    source->startOfFile = TRUE;
    source->atEnd = FALSE;
}

// ---- Source over memory. ----

void memoryInitSource(j_decompress_ptr) {}

// The library asks for more only once it has used every byte (the count in the source record
// may be stale then, as the library works on its own copy), so for memory the data has ended.
boolean memoryFillInputBuffer(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}

void memorySkipInputData(j_decompress_ptr info, long count) {
    if (static_cast<unsigned long>(count) > info->src->bytes_in_buffer)
        ERREXIT(info, JERR_INPUT_EOF);
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void useMemorySource(j_decompress_ptr info, const JOCTET* data, std::size_t size) {
    if (info->src == nullptr) {
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    }
    info->src->init_source = memoryInitSource;
    info->src->fill_input_buffer = memoryFillInputBuffer;
    info->src->skip_input_data = memorySkipInputData;
    info->src->resync_to_restart = jpeg_resync_to_restart;
    info->src->term_source = termSource;
    info->src->next_input_byte = data;
    info->src->bytes_in_buffer = size;
}

// ---- The calls. ----

struct JpegInput {
    std::istream* stream = nullptr;
    const JOCTET* data = nullptr;
    std::size_t size = 0;
};

// The whole state of one decode or header read. Trivially destructible on purpose.
struct JpegCall {
    jpeg_progress_mgr progress;
    const JpegInput* input;
    Ky::Image* image;
    bool mirror;
    bool flip;
    bool bgr;
    jpeg_decompress_struct info;
    JpegErrorRecord error;
    Ky::ImageInfo result;
};

// A zero-filled call record on the heap (the decompressor is large).
std::unique_ptr<JpegCall> makeCall(const JpegInput& input, Ky::Image* image, bool mirror, bool flip,
                                   bool bgr) {
    std::unique_ptr<JpegCall> call(new JpegCall);
    std::memset(static_cast<void*>(call.get()), 0, sizeof(JpegCall));
    call->input = &input;
    call->image = image;
    call->mirror = mirror;
    call->flip = flip;
    call->bgr = bgr;
    return call;
}

// A progressive picture may hold any number of scans, each a pass over the whole picture; damaged
// or hostile data with thousands of them is given up on instead of decoded for minutes.
constexpr int maxScans = 1000;

void limitScans(j_common_ptr info) {
    j_decompress_ptr decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number > maxScans)
        ERREXIT(info, JERR_BAD_SCAN_SCRIPT);
}

void startDecompressor(JpegCall* call) {
    call->info.err = jpeg_std_error(&call->error.manager);
    call->error.manager.error_exit = jpegErrorExit;
    call->error.manager.emit_message = jpegEmitMessage;
    call->error.manager.output_message = jpegOutputMessage;
    jpeg_CreateDecompress(&call->info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    call->progress.progress_monitor = limitScans;
    call->info.progress = &call->progress;
    if (call->input->stream != nullptr)
        useStreamSource(&call->info, call->input->stream);
    else
        useMemorySource(&call->info, call->input->data, call->input->size);
    jpeg_read_header(&call->info, TRUE);
}

bool readInfoCore(JpegCall* call) {
    if (setjmp(call->error.jump)) {
        jpeg_destroy_decompress(&call->info);
        call->result = Ky::ImageInfo();
        return false;
    }
    startDecompressor(call);
    const int components = call->info.num_components;
    call->result.channels =
        static_cast<std::uint8_t>(components == 3 && call->bgr ? 4 : components);
    call->result.width = static_cast<std::uint16_t>(call->info.image_width);
    call->result.height = static_cast<std::uint16_t>(call->info.image_height);
    jpeg_destroy_decompress(&call->info);
    return true;
}

std::uint8_t* allocateJpegPixels(Ky::Image* image, unsigned channels, std::uint32_t width,
                                 std::uint32_t height) noexcept {
    try {
        return image->allocate(channels, width, height);
    } catch (...) {
        return nullptr;
    }
}

bool decodeCore(JpegCall* call) {
    if (setjmp(call->error.jump)) {
        jpeg_destroy_decompress(&call->info);
        call->image->unmap(false);
        return false;
    }
    j_decompress_ptr info = &call->info;
    call->image->setBgr(false);
    startDecompressor(call);
    // Pictures larger than an image may hold (or a texture, in the context) are refused before
    // the library sets up its buffers for them.
    const std::uint32_t limit = Ky::Image::sideLimit();
    if (info->image_width > limit || info->image_height > limit) {
        // Ended as the library's own errors end, with a text of this refusal.
        std::snprintf(call->error.message, sizeof call->error.message,
                      "a picture of %ux%u, larger than the largest texture side (%u)",
                      unsigned(info->image_width), unsigned(info->image_height), unsigned(limit));
        std::longjmp(call->error.jump, 1);
    }
    if (info->out_color_space != JCS_GRAYSCALE) {
        if (call->bgr) {
            info->out_color_space = JCS_EXT_BGRA;
            call->image->setBgr(true);
        } else {
            info->out_color_space = JCS_RGB;
        }
    }
    jpeg_start_decompress(info);
    const unsigned channels = static_cast<unsigned>(info->output_components);
    const std::uint32_t width = info->output_width;
    const std::uint32_t height = info->output_height;
    std::uint8_t* pixels = allocateJpegPixels(call->image, channels, width, height);
    if (pixels == nullptr)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    const std::size_t rowBytes = std::size_t(width) * channels;
    JSAMPARRAY scratch = nullptr;
    if (call->mirror) {
        scratch = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                             static_cast<JDIMENSION>(rowBytes), 1);
    }
    // The sources never suspend, so a read returns a line or raises an error; a reader that
    // keeps returning nothing is given up on rather than waited for.
    int emptyReads = 0;
    while (info->output_scanline < height) {
        const std::uint32_t y = info->output_scanline;
        std::uint8_t* stored = ImageRows::storedRow(pixels, rowBytes, height, y, call->flip);
        JSAMPROW row = call->mirror ? scratch[0] : stored;
        if (jpeg_read_scanlines(info, &row, 1) == 0) {
            if (++emptyReads > 64)
                ERREXIT(info, JERR_INPUT_EOF);
            continue;
        }
        emptyReads = 0;
        if (call->mirror)
            ImageRows::copyMirrored(stored, scratch[0], width, channels);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    call->image->unmap(false);
    return true;
}

bool decode(const JpegInput& input, Ky::Image* image, bool mirror, bool flip, bool bgr,
            std::string* error) {
    std::unique_ptr<JpegCall> call = makeCall(input, image, mirror, flip, bgr);
    if (decodeCore(call.get()))
        return true;
    setDecodeError(error, call->error.message);
    return false;
}

Ky::ImageInfo readInfo(const JpegInput& input, bool bgr) {
    std::unique_ptr<JpegCall> call = makeCall(input, nullptr, false, false, bgr);
    return readInfoCore(call.get()) ? call->result : Ky::ImageInfo();
}

} // namespace

bool decodeJpegFile(const char* name, Kyen::FileSystem& fileSystem, Ky::Image* image, bool mirror,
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
    JpegInput input;
    input.stream = stream.get();
    return decode(input, image, mirror, flip, bgr, error);
}

bool decodeJpegMemory(const void* data, std::size_t size, Ky::Image* image, bool mirror, bool flip,
                      bool bgr, std::string* error) {
    if (image == nullptr) {
        setDecodeError(error, noImageText);
        return false;
    }
    if (data == nullptr || size == 0) {
        setDecodeError(error, "Empty input file");
        return false;
    }
    JpegInput input;
    input.data = static_cast<const JOCTET*>(data);
    input.size = size;
    return decode(input, image, mirror, flip, bgr, error);
}

Ky::ImageInfo readJpegInfoFile(const char* name, Kyen::FileSystem& fileSystem, bool bgr) {
    std::unique_ptr<std::istream> stream = fileSystem.openRead(name, nullptr);
    if (!stream)
        return {};
    JpegInput input;
    input.stream = stream.get();
    return readInfo(input, bgr);
}

Ky::ImageInfo readJpegInfoMemory(const void* data, std::size_t size, bool bgr) {
    if (data == nullptr || size == 0)
        return {};
    JpegInput input;
    input.data = static_cast<const JOCTET*>(data);
    input.size = size;
    return readInfo(input, bgr);
}

bool isJpegFile(const char* name, Kyen::FileSystem& fileSystem) {
    return readJpegInfoFile(name, fileSystem, false).isValid();
}

bool isJpegData(const void* data, std::size_t size) {
    return readJpegInfoMemory(data, size, false).isValid();
}
