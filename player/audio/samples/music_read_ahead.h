#pragma once

#include "player/audio/samples/music_sample_source.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kyed {

// The music's samples decoded ahead of an audio device's callback, on a thread of its own: the
// callback takes what is ready and never waits for the decoder, however long one decode takes
// (damaged data, music near the most samples a second the player takes).
//
// The thread keeps about a second of frames (at least two device buffers) ready in a ring of
// blocks, each with the music time at its start and end. A seek is a request the thread serves:
// it moves the music, decodes three device buffers from there, then publishes the new start; the
// reader drops what it had not yet played and goes on from there. Until a seek is served, and
// whenever the thread has fallen behind, the reader gets no frames (the callback plays silence)
// and counts them: as many frames are dropped once the music is there, so the music stays in step
// with the time that went by. A seek the music refuses leaves it where it was; the reader then
// goes on with what it had.
//
// Three parties: the reader (one thread: the callback) calls read and positionMs; the controller
// (one thread: the main thread) calls seekMs and the waits; the thread of the read-ahead owns the
// music. The ring's indices, the requests and their answers are atomic, each block is handed over
// by its index (release and acquire); nothing in the reader locks.
class MusicReadAhead {
public:
    // Frames decoded in one go and kept in one block of the ring.
    static constexpr std::size_t blockFrames = 1024;

    // Starts the thread decoding from where the music stands. deviceFrames: the frames the
    // reader asks for at a time (one device buffer).
    MusicReadAhead(MusicSampleSource music, std::size_t deviceFrames);
    // Stops the thread (a seek decoding up to its time ends where it stands; a block being
    // decoded is finished) and waits for it.
    ~MusicReadAhead();
    MusicReadAhead(const MusicReadAhead&) = delete;
    MusicReadAhead& operator=(const MusicReadAhead&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    std::uint64_t lengthMs() const { return lengthMs_; }
    const std::string& damage() const { return damage_; }
    // Any thread: whether the thread has found a link that cannot be played
    // (MusicSampleSource::unplayableLinkFound).
    bool unplayableLinkFound() const { return unplayableLink_.load(); }

    // Reader: writes up to count interleaved frames that are ready; returns how many. Fewer at
    // the end of the music, while a seek is being served, or when the thread has fallen behind.
    std::size_t read(std::int16_t* frames, std::size_t count);
    // Reader: whether a read of count frames would get them all (or the rest of the music): no
    // seek waits, and the frames owed and count are decoded. For readers that may wait (tests).
    bool canRead(std::size_t count);
    // Reader: the music time of the next frame read, in ms (the target of a seek until its frames
    // come).
    std::uint64_t positionMs() const { return positionMs_; }

    // Controller: asks the thread to move the music to ms; the reader plays nothing from before
    // the seek from now on.
    void seekMs(std::uint64_t ms);
    // Controller: seekMs for a device whose reader (its callback) fills one device buffer while the
    // one before it plays: ms is the music due now at the device's output delay. Whatever the phase
    // of the callbacks when it is asked, the music a callback gives then lies as far from ms as
    // the time since the request, less the device buffer that plays before it: the thread moves
    // the music a device buffer before ms, and the reader drops the time since the request at its
    // first callback after it. Where ms lies less than a device buffer after the music's
    // beginning, the beginning is never cut: that first callback gives silence until it is due,
    // then the music whole from its first sample (later by what that callback is late).
    void seekMsAsked(std::uint64_t ms);
    // Controller: the last seekMsAsked counts from now (a start: the music was sought and decoded
    // before the device plays it). Only while the reader has not read since that seek.
    void askedNow();
    // Controller, while the reader does not read (before a start): waits (polling each
    // millisecond, at most limit) until the last seek is served and five device buffers from it
    // are ready (or the music's end, or as many as the thread reads ahead); false when the time ran
    // out. The blocks read ahead before the seek's start are dropped as soon as it is served, so
    // that the thread reads on from it. A start's first callback with music owes the time since the
    // play, up to two device buffers (the device's first, silent buffer and one the device may play
    // before its first callback), on top of the buffer it fills: the music it needs is there, with
    // two buffers to spare for a decoder slowed by a loaded machine.
    bool waitUntilReady(std::chrono::milliseconds limit);

private:
    struct Block {
        std::size_t frames = 0;
        bool end = false; // the music ends with this block
        std::uint64_t startMs = 0;
        std::uint64_t endMs = 0;
    };

    void run();
    void request(std::uint64_t ms, std::int64_t askedAt);
    // Reader: takes up a served seek; false while one waits to be served.
    bool followSeeks();
    // Decodes the next block into the ring; true when the music ended with it.
    bool decodeBlock();
    bool stopping() const { return stop_.load(); }
    std::uint64_t blockTimeMs(const Block& block, std::size_t offset) const;

    MusicSampleSource music_; // the thread's alone once it runs
    const int rate_;
    const int channels_;
    const std::uint64_t lengthMs_;
    const std::string damage_;
    const std::size_t aheadBlocks_; // kept ready in normal running
    const std::size_t deviceFrames_;
    // Decoded after a seek before it counts as served: one device buffer, one for the frames owed
    // while it was served, and one for the time from a device's request to its next callback.
    const std::size_t readyBlocks_;
    const std::size_t startBlocks_; // ready before a start: see waitUntilReady
    std::vector<Block> blocks_;     // aheadBlocks_ + readyBlocks_ of them
    std::vector<std::int16_t> samples_;

    // The ring: blocks [read_, write_) are ready; each index counts blocks since the start.
    std::atomic<std::uint64_t> write_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> atEnd_{false}; // the thread has decoded the music's last block
    std::atomic<bool> unplayableLink_{false};

    // Seeks: the controller's requests, numbered, and the thread's answers.
    std::atomic<std::uint64_t> requestedMs_{0};
    // When a seekMsAsked was asked (steady clock, ns); 0 for seekMs.
    std::atomic<std::int64_t> requestedAt_{0};
    // The part of the device buffer the last seek could not move the music before its time by
    // (the music's start lay closer), in frames: owed frames the reader does not drop.
    std::atomic<std::uint64_t> servedShort_{0};
    std::atomic<std::uint64_t> requests_{0};
    std::atomic<std::uint64_t> servedMs_{0};
    std::atomic<std::uint64_t> servedAt_{0}; // the first block of the last seek the music took
    std::atomic<std::uint64_t> served_{0};

    // Reader only.
    std::uint64_t readerSeek_ = 0; // the served seek it plays from
    std::size_t offset_ = 0;       // frames of the block at read_ already read
    std::uint64_t late_ = 0;       // frames owed: played as silence while the music was not there
    std::uint64_t lead_ = 0;       // silence still due before the music's beginning plays
    std::uint64_t lateSince_ = 0;  // the seek request they are owed since
    std::uint64_t positionMs_ = 0;

    std::atomic<bool> stop_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_; // last: starts once everything above is in place
};

} // namespace Kyed
