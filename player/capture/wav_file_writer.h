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

// The size of the header of a WAV file of channels channels: plain PCM up to two, the extensible
// form with its channel mask beyond.
constexpr std::uint64_t wavHeaderBytes(std::uint32_t channels) { return channels > 2 ? 68 : 44; }
// The size of a WAV file of frames sample frames of channels 16-bit samples, header included,
// and the largest a WAV file can be (its sizes are 32-bit).
constexpr std::uint64_t wavFileBytes(std::uint32_t channels, std::uint64_t frames) {
    return wavHeaderBytes(channels) + frames * channels * 2;
}
constexpr std::uint64_t maximumWavFileBytes = 0xFFFFFFFFull + 8;

// Cuts the finished WAV file at path, of rate, channels and channelMask (as it was written), to its
// first frames frames (sample frames), its header's sizes set to match. Throws std::runtime_error
// naming the file and the reason.
void shortenWavFile(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                    std::uint32_t channelMask, std::uint64_t frames);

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
