#pragma once

#include "base/file_system.h"
#include "player/audio/decoding/vorbis_data_sources.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Kyed {

// Decodes an Ogg Vorbis file into interleaved signed 16-bit PCM (host byte order, which is what
// the audio device is asked for), through the integer Vorbis decoder.
//
// The file is opened through a file system, either streamed from its stream or read whole into
// memory first. A streamed request for a file whose stream cannot seek (a compressed archive
// entry, for example) is served from memory instead, since the decoder needs to seek to measure
// the music and to move in it. A file whose bytes are not whole Ogg pages one after the other
// (damaged data) is seeked by decoding from the pages the check found (see seekMs), streamed or
// not, so that long damaged music costs no more memory than whole music.
//
// A decoder is a handle owning its state: it can be moved, not copied (clone makes an independent
// decoder over the same bytes). A moved-from handle may only be destroyed or assigned to. A decoder
// is not locked: one thread at a time may use it.
class VorbisDecoder {
public:
    // Ends VorbisDecoder::read after this many failed decoder calls in a row: data that keeps
    // failing counts as the end of the music (until the next successful seek).
    static constexpr int maxConsecutiveErrors = 64;

    // Throws std::runtime_error: "read failed" (memory mode, the file cannot be read), "open
    // failed" (streamed mode, the file cannot be opened), "file is empty", one of the "vorbis: "
    // texts of throwVorbisError, "vorbis: The requested bitstream does not exist or the bitstream
    // is nonseekable", "vorbis: ov_info() failed", "vorbis: ov_raw_seek() failed" (a chain that
    // cannot be moved to its start), a "vorbis: Invalid Vorbis ... header: " text for a header
    // of any link that the decoder could not use safely, or a "vorbis: Invalid Ogg data: " text
    // for pages the decoder would read otherwise than the check (checkVorbisData; also when the
    // decoder's open finds other links than the check found).
    static VorbisDecoder open(const char* fileName, bool inMemory, Kyen::FileSystem& fileSystem);

    VorbisDecoder(VorbisDecoder&& other) noexcept;
    VorbisDecoder& operator=(VorbisDecoder&& other) noexcept;
    ~VorbisDecoder();

    // A new decoder over the same bytes in memory, decoding independently from the start. Throws
    // std::runtime_error("Streamed Decoders are not copyable") for a decoder that streams.
    VorbisDecoder clone() const;

    std::uint32_t channels() const;
    // Samples (frames) per second.
    std::int64_t rate() const;
    std::uint64_t lengthMs() const;
    // 1: signed 16-bit, in the numbering of the audio output's sample formats.
    int sampleFormat() const { return 1; }
    int bitsPerSample() const { return 16; }
    // True when the decoder reads the file from memory (asked for, or the stream could not seek).
    bool decodesFromMemory() const;
    // What the walk over the file's pages at open found wrong with it, for the user: "damaged
    // music: " and what ("pages lost or out of order", "cut short", ...; see OggPageFindings), ""
    // for music found sound. Such music plays all the same.
    const std::string& damage() const;

    // The time of the next sample read, in milliseconds: in a chain, the lengths of the links
    // before it and the time into its own link at that link's rate (the time seekMs moves to).
    std::uint64_t positionMs();
    // Move to a time or a sample (frame); the next read starts there. On failure the decoder stays
    // where it was and std::runtime_error "vorbis: ov_time_seek() failed" or
    // "vorbis: ov_pcm_seek() failed" is thrown. Damaged data (bytes that are not whole Ogg pages
    // one after the other) is seeked by decoding up to the sample, from a page the walk over the
    // pages at open found before it (or from the first byte again: a streaming decoder that cannot
    // open its stream again then reads nothing more): the decoder's own search is not safe on it.
    void seekMs(std::uint64_t ms);
    void seekSample(std::uint64_t sample);
    // Moves to where decoding for ms starts, without decoding up to it: at its sample in whole
    // music, else at a page before it whose count agrees with the pages before it (or the link's
    // first page, or the first byte). Returns the sample of ms (as samplePosition counts it); the
    // reader places and drops the frames before it by the evidence it decodes. Fails as seekMs.
    // countKnown false: the decoder's count where it stands is not known to agree with the pages
    // (frames after a hole, before a granule position told how far it reached), so it is not
    // decoded on from there.
    std::int64_t startBeforeMs(std::uint64_t ms, bool countKnown = true);

    // Decodes up to bytes bytes of whole frames into buffer; returns the number written, 0 at the
    // end of the music (also when bytes cannot hold one frame). Holes in damaged data are skipped.
    // A link the decoder reports it cannot decode ends the music for good: reads give 0 and seeks
    // fail from then on.
    int read(char* buffer, int bytes);

    // What a read gave besides its bytes: the format of the link its frames belong to, whether
    // damaged data (a hole, a packet that does not decode, a page that begins one) was skipped
    // before them or among them, how many page
    // numbers of the link's stream the decoder went past (lost pages among them), and the most
    // frames one page of the link can hold (255 packets of the long block's half).
    struct ReadLink {
        std::int64_t rate = 0;
        std::uint32_t channels = 0;
        bool skippedData = false;
        std::int64_t pagesPassed = 0;
        std::int64_t pageFrames = 0;
        // The frames are the first the decoder gives of their link (it went on from the link
        // before during the read), and the link's first sample as the granule positions of the
        // links before it put it (counted as samplePosition counts).
        bool beginsLink = false;
        std::int64_t linkStart = 0;
    };
    // read, telling the link of the frames written (all of one link) in link.
    int read(char* buffer, int bytes, ReadLink& link);

    // The decoder's count of the next sample (frame) read: the samples of the links before its
    // link and the samples into its own. It is set again from the sample numbers the pages carry,
    // so after a hole in damaged data it jumps by the samples lost (once the page after the hole
    // has been decoded); a link's first frames are counted from where the links before it end,
    // however many samples those gave. Negative when it cannot be told.
    std::int64_t samplePosition();
    // The samples of all links; 0 when it cannot be told.
    std::int64_t totalSamples();
    // The time of a sample counted as samplePosition counts it, in ms (as positionMs).
    std::uint64_t timeOfSampleMs(std::int64_t sample);
    // The most samples a second that any link asks to decode: its rate times its channels.
    std::int64_t mostSamplesPerSecond();
    // The most samples (frames) a page of any link can end: 255 packets of its long block's half.
    std::int64_t mostPageFrames();
    // The sample of a time, counted as samplePosition counts it (the sample seekMs moves to); -1
    // at or beyond the end.
    std::int64_t sampleOfTimeMs(std::uint64_t ms);

    // Long decodes (a seek in damaged data decoding up to its sample) end early, wherever they
    // stand, once stop is set: a decoder whose owner is closing holds it no longer than one read.
    // The flag must outlive the decoder (or be replaced first); null: never.
    void stopWhen(const std::atomic<bool>* stop);
    bool stopAsked() const;

    // Whether the last read gave the end because the decoder stopped short of the music's end: a
    // link it reports it cannot decode, or data that kept failing.
    bool stoppedShort();
    // The link holding a sample (counted as samplePosition counts it): its first sample, the
    // first sample after it and its rate. Nothing at or beyond the music's end.
    struct LinkSpan {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t rate = 0;
    };
    std::optional<LinkSpan> linkAt(std::int64_t sample);
    // Moves to the first sample of the link after the one holding sample (the start of its first
    // page: nothing of the link before is decoded again). Throws std::runtime_error
    // "vorbis: ov_raw_seek() failed" when there is no such link or the decoder cannot go on (a
    // link it cannot decode); the decoder then stays where it was.
    void moveToLinkAfter(std::int64_t sample);

private:
    struct State;
    explicit VorbisDecoder(std::unique_ptr<State> state);

    static VorbisDecoder openFromMemory(const char* fileName, Kyen::FileSystem& fileSystem);
    static void openMemorySource(State& state);
    static void believeTheEvidence(State& state);
    static void finishOpen(State& state);
    static void moveToStart(State& state);
    void requireSuccess(int result, const char* text);
    // A new state over the same bytes (in memory, or the same stream), at the start.
    std::unique_ptr<State> reopened() const;
    std::unique_ptr<VorbisSources::StreamSource> takeStreamSource() const;
    static void openStreamSource(State& state, std::unique_ptr<VorbisSources::StreamSource> source);
    void seekWhole(std::int64_t sample, const char* failure);
    int readDecoded(char* buffer, int bytes, ReadLink& link);
    bool readDamagedPage(std::int64_t offset) const;
    void keepTheCountAtALinksStart();
    void trimLinkStart(int link);
    long dropLinkTrim(char* buffer, int bytes, long got, std::uint32_t channels);
    void dropStartTrim();
    std::int64_t countFromFirstSample();
    std::int64_t linkStartOf(int link);
    bool saysNothing(int link) const;
    void seekTo(std::optional<std::int64_t> sample, const char* failure, bool countKnown,
                bool decodeTo);
    void startBefore(std::int64_t sample, bool countKnown = true);
    bool startCounted(int link, std::int64_t linksSamples, std::int64_t sample,
                      std::int64_t position);
    void dropTo(std::int64_t sample);
    bool dropFrames(std::int64_t frames, bool trimming = false);

    std::unique_ptr<State> state_;
};

} // namespace Kyed
