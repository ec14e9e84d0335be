#include "player/capture/wav_file_writer.h"

#include "base/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

void putLittleEndian(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 44 bytes of a PCM WAV header for dataBytes bytes of samples.
void makeHeader(unsigned char (&header)[44], std::uint32_t rate, std::uint32_t channels,
                std::uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    putLittleEndian(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLittleEndian(header + 16, 16, 4);
    putLittleEndian(header + 20, 1, 2); // PCM
    putLittleEndian(header + 22, channels, 2);
    putLittleEndian(header + 24, rate, 4);
    putLittleEndian(header + 28, rate * channels * 2, 4);
    putLittleEndian(header + 32, channels * 2, 2);
    putLittleEndian(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    putLittleEndian(header + 40, dataBytes, 4);
}

std::runtime_error failure(const std::string& path, const char* what) {
    const int cause = errno;
    return std::runtime_error(printableName(path) + ": " + what +
                              (cause != 0 ? std::string(": ") + std::strerror(cause) : ""));
}

} // namespace

void shortenWavFile(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                    std::uint64_t frames) {
    const std::uint64_t dataBytes = frames * channels * 2;
    errno = 0;
    const int file = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        throw failure(path, "cannot be shortened");
    unsigned char header[44];
    makeHeader(header, rate, channels, static_cast<std::uint32_t>(dataBytes));
    const bool cut =
        ::ftruncate(file, static_cast<off_t>(sizeof header + dataBytes)) == 0 &&
        ::pwrite(file, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    const int cause = errno;
    ::close(file);
    errno = cause;
    if (!cut)
        throw failure(path, "cannot be shortened");
}

WavFileWriter::WavFileWriter(const std::string& path, std::uint32_t rate, std::uint32_t channels)
    : path_(path), rate_(rate), channels_(channels) {
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        fail("cannot be written");
    writeHeader();
}

WavFileWriter::WavFileWriter(int descriptor, const std::string& name, std::uint32_t rate,
                             std::uint32_t channels)
    : path_(name), rate_(rate), channels_(channels) {
    errno = 0;
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        fail("cannot be written");
    file_ = ::fdopen(own, "wb");
    if (file_ == nullptr) {
        const int cause = errno;
        ::close(own);
        errno = cause;
        fail("cannot be written");
    }
    writeHeader();
}

void WavFileWriter::writeHeader() {
    unsigned char header[44];
    makeHeader(header, rate_, channels_, 0);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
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
    dataBytes_ += samples * sizeof(std::int16_t);
}

void WavFileWriter::finish() {
    if (wavFileBytes(1, 0) + dataBytes_ > maximumWavFileBytes)
        fail("is too long for a WAV file");
    errno = 0;
    unsigned char header[44];
    makeHeader(header, rate_, channels_, static_cast<std::uint32_t>(dataBytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, file_) != sizeof header)
        fail("cannot be written");
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0)
        fail("cannot be written");
}

void WavFileWriter::fail(const char* what) {
    throw failure(path_, what);
}

} // namespace Kyed
