#pragma once
// Kyed::WavFileWriter: a WAV file of interleaved signed 16-bit samples, written as they come; the
// sizes in its header are set when it is finished. Mono and stereo are plain PCM; more channels
// are WAVE_FORMAT_EXTENSIBLE with the channel mask of their speakers (in the mask's bit order, as
// WAVE orders them: Kyed::OutputChannels::wave), which players and ffmpeg read the layout from.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Kyed {

class WavFileWriter {
public:
    // Creates (or empties) path and writes the header. channelMask: the WAVE speaker bits of the
    // channels, written for more than two channels. Throws std::runtime_error naming the file and
    // the reason when it cannot.
    WavFileWriter(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                  std::uint32_t channelMask = 0);
    // The same into the empty open file descriptor (which stays the caller's), named name in
    // messages.
    WavFileWriter(int descriptor, const std::string& name, std::uint32_t rate,
                  std::uint32_t channels, std::uint32_t channelMask = 0);
    // Closes the file (an unfinished file keeps a header of size 0).
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Appends frameCount frames of channels samples each. Throws as the constructor does (a full
    // disk, for example).
    void write(const std::int16_t* frames, std::size_t frameCount);
    // Sets the header's sizes and closes the file; throws as write does.
    void finish();

private:
    void writeHeader();
    [[noreturn]] void fail(const char* what);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint32_t rate_;
    std::uint32_t channels_;
    std::uint32_t channelMask_;
    std::uint64_t dataBytes_ = 0;
};

} // namespace Kyed
