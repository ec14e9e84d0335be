/*
 * Writes 16-bit samples to a WAV file whose length is not known until the end, and cuts finished
 * files shorter. A writer starts with a header for no samples, appends the samples behind it while
 * counting their bytes, and in finish goes back to write the header again with the true sizes.
 * Both headers come from makeHeader with the same channels, so they are equally long and the
 * samples stay where they are. Failures are thrown with the file's name and, where errno holds
 * one, the system's reason.
 */
#include "player/capture/wav_file_writer.h"

#include "base/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

// Lowest byte first, whatever the host's order: 44100 (0xAC44) in four bytes is 44 AC 00 00.
void putLittleEndian(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The header before dataBytes bytes of samples: plain PCM (44 bytes) for up to two channels, else
// WAVE_FORMAT_EXTENSIBLE (68 bytes) with the channel mask.
struct Header {
    // Room for the longer form; only the first size bytes belong to the header.
    unsigned char bytes[68];
    std::size_t size;
};

Header makeHeader(std::uint32_t rate, std::uint32_t channels, std::uint32_t channelMask,
                  std::uint32_t dataBytes) {
    const bool extensible = channels > 2;
    const std::uint32_t formatSize = extensible ? 40 : 16;
    Header header{};
    // 12 bytes of RIFF and WAVE, 8 that open the format chunk, the format itself and 8 that open
    // the data chunk: 28 + 16 = 44 or 28 + 40 = 68.
    header.size = 28 + formatSize;
    unsigned char* at = header.bytes;
    std::memcpy(at, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 400 bytes of samples after a 44-byte header
    // give 436.
    putLittleEndian(at + 4, static_cast<std::uint32_t>(header.size) - 8 + dataBytes, 4);
    std::memcpy(at + 8, "WAVEfmt ", 8);
    putLittleEndian(at + 16, formatSize, 4);
    putLittleEndian(at + 20, extensible ? 0xFFFE : 1, 2); // PCM, or its extensible form
    putLittleEndian(at + 22, channels, 2);
    putLittleEndian(at + 24, rate, 4);
    // Bytes a second, at two bytes a sample: 48000 frames of 2 channels give 192000.
    putLittleEndian(at + 28, rate * channels * 2, 4);
    putLittleEndian(at + 32, channels * 2, 2);
    putLittleEndian(at + 34, 16, 2);
    if (extensible) {
        putLittleEndian(at + 36, 22, 2); // the extension's size
        putLittleEndian(at + 38, 16, 2); // valid bits a sample
        putLittleEndian(at + 40, channelMask, 4);
        // KSDATAFORMAT_SUBTYPE_PCM
        const unsigned char pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        std::memcpy(at + 44, pcm, sizeof pcm);
    }
    at += 20 + formatSize;
    std::memcpy(at, "data", 4);
    putLittleEndian(at + 4, dataBytes, 4);
    return header;
}

std::runtime_error failure(const std::string& path, const char* what) {
    // Taken before the message is built, as building it may change errno. Callers clear errno
    // before their system calls, so that 0 means no reason is known and none is added.
    const int cause = errno;
    return std::runtime_error(printableName(path) + ": " + what +
                              (cause != 0 ? std::string(": ") + std::strerror(cause) : ""));
}

} // namespace

void shortenWavFile(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                    std::uint32_t channelMask, std::uint64_t frames) {
    const std::uint64_t dataBytes = frames * channels * 2;
    errno = 0;
    const int file = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        throw failure(path, "cannot be shortened");
    const Header header =
        makeHeader(rate, channels, channelMask, static_cast<std::uint32_t>(dataBytes));
    // The file is cut first, and the header is rewritten only if that worked. pwrite must store
    // the whole header, so a short write counts as a failure too.
    const bool cut =
        ::ftruncate(file, static_cast<off_t>(header.size + dataBytes)) == 0 &&
        ::pwrite(file, header.bytes, header.size, 0) == static_cast<ssize_t>(header.size);
    // Closing may change errno, so the cause is put back for the message.
    const int cause = errno;
    ::close(file);
    errno = cause;
    if (!cut)
        throw failure(path, "cannot be shortened");
}

WavFileWriter::WavFileWriter(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                             std::uint32_t channelMask)
    : path_(path), rate_(rate), channels_(channels), channelMask_(channelMask) {
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        fail("cannot be written");
    writeHeader();
}

WavFileWriter::WavFileWriter(int descriptor, const std::string& name, std::uint32_t rate,
                             std::uint32_t channels, std::uint32_t channelMask)
    : path_(name), rate_(rate), channels_(channels), channelMask_(channelMask) {
    errno = 0;
    // The writer closes its stream when done, so it works on a duplicate and the caller's
    // descriptor stays open. The two share one file position.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        fail("cannot be written");
    file_ = ::fdopen(own, "wb");
    if (file_ == nullptr) {
        // A failed fdopen leaves the duplicate open, so it is closed here, with errno saved around
        // that.
        const int cause = errno;
        ::close(own);
        errno = cause;
        fail("cannot be written");
    }
    writeHeader();
}

void WavFileWriter::writeHeader() {
    const Header header = makeHeader(rate_, channels_, channelMask_, 0);
    if (std::fwrite(header.bytes, 1, header.size, file_) != header.size)
        fail("cannot be written");
}

WavFileWriter::~WavFileWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void WavFileWriter::write(const std::int16_t* frames, std::size_t frameCount) {
    const std::size_t samples = frameCount * channels_;
    // WAV's samples are little-endian, as the host's: they are written as they are.
    static_assert(sizeof(std::int16_t) == 2, "16-bit samples");
    errno = 0;
    if (std::fwrite(frames, sizeof(std::int16_t), samples, file_) != samples)
        fail("cannot be written");
    // Counted only after the whole block was accepted; finish takes the header's sizes from this
    // total.
    dataBytes_ += samples * sizeof(std::int16_t);
}

void WavFileWriter::finish() {
    // Checked on the 64-bit total, before the cast below would cut it to 32 bits.
    if (wavFileBytes(channels_, 0) + dataBytes_ > maximumWavFileBytes)
        fail("is too long for a WAV file");
    errno = 0;
    const Header header =
        makeHeader(rate_, channels_, channelMask_, static_cast<std::uint32_t>(dataBytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header.bytes, 1, header.size, file_) != header.size)
        fail("cannot be written");
    // file_ is cleared before closing, so the destructor does not close the stream a second time
    // if this throws. fclose writes out what is still buffered, so a full disk may show only here.
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0)
        fail("cannot be written");
}

void WavFileWriter::fail(const char* what) {
    throw failure(path_, what);
}

} // namespace Kyed
