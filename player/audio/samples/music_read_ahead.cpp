#include "player/audio/samples/music_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace Kyed {

namespace {

// How long the thread sleeps at most when it has nothing to do: the reader frees blocks without
// locking, so a wake-up it gives may come just before the thread waits.
constexpr std::chrono::milliseconds idleWait{5};

std::size_t blocksFor(std::size_t frames) {
    return (frames + MusicReadAhead::blockFrames - 1) / MusicReadAhead::blockFrames;
}

} // namespace

MusicReadAhead::MusicReadAhead(MusicSampleSource music, std::size_t deviceFrames)
    : music_(std::move(music)), rate_(music_.rate()), channels_(music_.channels()),
      lengthMs_(music_.lengthMs()), damage_(music_.damage()),
      aheadBlocks_(blocksFor(std::max(static_cast<std::size_t>(rate_), 2 * deviceFrames))),
      deviceFrames_(deviceFrames), readyBlocks_(blocksFor(3 * deviceFrames)),
      startBlocks_(std::min(aheadBlocks_, blocksFor(5 * deviceFrames))),
      blocks_(aheadBlocks_ + readyBlocks_),
      samples_(blocks_.size() * blockFrames * static_cast<std::size_t>(channels_)),
      thread_([this] { run(); }) {}

MusicReadAhead::~MusicReadAhead() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stop_.store(true);
    }
    wake_.notify_one();
    thread_.join();
}

bool MusicReadAhead::decodeBlock() {
    const std::uint64_t index = write_.load();
    Block& block = blocks_[index % blocks_.size()];
    std::int16_t* samples =
        samples_.data() + (index % blocks_.size()) * blockFrames * std::size_t(channels_);
    block.startMs = music_.positionMs();
    try {
        block.frames = music_.read(samples, blockFrames);
    } catch (const std::exception&) {
        block.frames = 0; // a failure ends the music
    }
    block.end = block.frames < blockFrames;
    block.endMs = music_.positionMs();
    if (music_.unplayableLinkFound())
        unplayableLink_.store(true);
    write_.store(index + 1);
    if (block.end)
        atEnd_.store(true); // after the block: the end seen, every block up to it is there
    return block.end;
}

void MusicReadAhead::run() {
    // A seek far into music that must be decoded up to its time ends when the read-ahead stops:
    // nothing the music does holds the player's exit.
    music_.stopWhen(&stop_);
    std::uint64_t served = 0;
    bool ended = false;
    // Where the music stands after the seeks served: the first block and the time of the last
    // seek the music took.
    std::uint64_t start = 0;
    std::uint64_t startMs = 0;
    const auto hasRoom = [&](std::size_t blocks) { return write_.load() - read_.load() < blocks; };
    while (!stopping()) {
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait_for(lock, idleWait, [&] {
                return stopping() || requests_.load() != served ||
                       (!ended && hasRoom(aheadBlocks_));
            });
        }
        if (stopping())
            return;
        const std::uint64_t request = requests_.load();
        if (request == served) {
            if (!ended && hasRoom(aheadBlocks_))
                ended = decodeBlock();
            continue;
        }
        // A seek: the music moves, a device buffer is decoded from there (as far as the ring
        // has room: the blocks of the reader not yet dropped stay), then the seek is published.
        std::uint64_t target = requestedMs_.load();
        // A device's request: the music starts a device buffer before its time, as far as the
        // music's start lets it.
        std::uint64_t shortFrames = 0;
        if (requestedAt_.load() != 0) {
            const std::uint64_t bufferMs = deviceFrames_ * 1000 / std::uint64_t(rate_);
            const std::uint64_t earlier = std::min(target, bufferMs);
            shortFrames = (bufferMs - earlier) * std::uint64_t(rate_) / 1000;
            target -= earlier;
        }
        bool refused = false;
        try {
            music_.seekMs(target);
        } catch (const std::exception&) {
            refused = true; // the music stays where it was
        }
        if (!refused) {
            start = write_.load();
            startMs = target;
            ended = false;
            atEnd_.store(false);
            for (std::size_t i = 0; i < readyBlocks_ && !ended && hasRoom(blocks_.size()); ++i) {
                if (stopping() || requests_.load() != request)
                    break;
                ended = decodeBlock();
            }
        }
        if (requests_.load() != request)
            continue; // a newer seek came meanwhile: serve that one
        servedMs_.store(startMs);
        servedAt_.store(start);
        servedShort_.store(refused ? 0 : shortFrames);
        served_.store(request);
        served = request;
    }
}

void MusicReadAhead::seekMs(std::uint64_t ms) {
    request(ms, 0);
}

namespace {

// The steady clock's time in ns, never 0 (which stands for a seek asked at no moment).
std::int64_t askedAtNow() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::max<std::int64_t>(1, std::chrono::nanoseconds(now).count());
}

} // namespace

void MusicReadAhead::seekMsAsked(std::uint64_t ms) {
    request(ms, askedAtNow());
}

void MusicReadAhead::askedNow() {
    requestedAt_.store(askedAtNow());
}

void MusicReadAhead::request(std::uint64_t ms, std::int64_t askedAt) {
    requestedMs_.store(ms);
    requestedAt_.store(askedAt);
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        requests_.fetch_add(1);
    }
    wake_.notify_one();
}

bool MusicReadAhead::waitUntilReady(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool dropped = false;
    for (;;) {
        const std::uint64_t served = served_.load();
        if (served == requests_.load()) {
            if (!dropped && served != readerSeek_ && read_.load() < servedAt_.load()) {
                // Never read: the ring's room goes to the music after the start.
                read_.store(servedAt_.load());
                offset_ = 0;
                wake_.notify_one();
            }
            dropped = true;
            if (atEnd_.load() || write_.load() - read_.load() >= startBlocks_)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool MusicReadAhead::canRead(std::size_t count) {
    if (!followSeeks())
        return false;
    if (atEnd_.load())
        return true;
    const std::uint64_t write = write_.load();
    std::uint64_t frames = 0;
    std::size_t offset = offset_;
    for (std::uint64_t index = read_.load(); index < write; ++index, offset = 0)
        frames += blocks_[index % blocks_.size()].frames - offset;
    return frames + lead_ >= late_ + count;
}

std::uint64_t MusicReadAhead::blockTimeMs(const Block& block, std::size_t offset) const {
    if (offset >= block.frames || block.endMs < block.startMs)
        return block.endMs;
    return block.startMs + (block.endMs - block.startMs) * offset / block.frames;
}

bool MusicReadAhead::followSeeks() {
    const std::uint64_t requested = requests_.load();
    const std::uint64_t served = served_.load();
    if (served != readerSeek_ && served == requested) {
        // The seek is served: what was read ahead before the music's new start is dropped (a
        // refused seek leaves the start where it was), and the frames owed while it was served
        // will be. A start at the music's beginning (which lay less than a device buffer before
        // the time asked) owes nothing: silence until the beginning is due, then the music whole
        // from its first sample, however late this read comes.
        readerSeek_ = served;
        const std::uint64_t shortFrames = servedShort_.load();
        if (shortFrames > 0) {
            lead_ = shortFrames > late_ ? shortFrames - late_ : 0;
            late_ = 0;
        }
        const std::uint64_t start = servedAt_.load();
        const std::uint64_t index = read_.load();
        if (index < start || (index == start && offset_ == 0)) {
            read_.store(start);
            offset_ = 0;
            // The next frame read lies past the frames owed: a callback that gets none tells it.
            positionMs_ = servedMs_.load() + late_ * 1000 / std::uint64_t(rate_);
        }
    }
    return requested == readerSeek_;
}

std::size_t MusicReadAhead::read(std::int16_t* frames, std::size_t count) {
    // A seek asks for its time at the moment it is asked: the frames owed count from the last
    // request, not from those it replaced (keys pressed in a row would add up theirs).
    const std::uint64_t requested = requests_.load();
    if (requested != lateSince_) {
        lateSince_ = requested;
        late_ = 0;
        lead_ = 0;
        // A device's request owes the time from it to this callback.
        const std::int64_t askedAt = requestedAt_.load();
        if (askedAt != 0) {
            const std::int64_t now =
                std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            constexpr std::int64_t mostNs = 60'000'000'000; // keeps the product in range
            late_ = std::uint64_t(std::clamp<std::int64_t>(now - askedAt, 0, mostNs)) *
                    std::uint64_t(rate_) / 1'000'000'000u;
        }
    }
    if (!followSeeks()) {
        // A seek not yet served: nothing from before it plays.
        positionMs_ = requestedMs_.load();
        late_ += count;
        return 0;
    }
    const auto channels = static_cast<std::size_t>(channels_);
    std::size_t done = static_cast<std::size_t>(std::min<std::uint64_t>(lead_, count));
    std::memset(frames, 0, done * channels * sizeof *frames);
    lead_ -= done;
    while (done < count) {
        const std::uint64_t index = read_.load();
        if (index == write_.load()) {
            late_ += count - done; // the thread has fallen behind
            break;
        }
        const Block& block = blocks_[index % blocks_.size()];
        const std::int16_t* samples =
            samples_.data() + (index % blocks_.size()) * blockFrames * channels;
        const std::size_t dropped =
            static_cast<std::size_t>(std::min<std::uint64_t>(late_, block.frames - offset_));
        offset_ += dropped;
        late_ -= dropped;
        const std::size_t taken = std::min(block.frames - offset_, count - done);
        std::memcpy(frames + done * channels, samples + offset_ * channels,
                    taken * channels * sizeof *frames);
        offset_ += taken;
        done += taken;
        positionMs_ = blockTimeMs(block, offset_);
        if (offset_ < block.frames)
            continue;
        if (block.end) {
            late_ = 0; // the music's end: nothing is owed past it
            break;
        }
        offset_ = 0;
        read_.store(index + 1);
        wake_.notify_one();
    }
    return done;
}

} // namespace Kyed
