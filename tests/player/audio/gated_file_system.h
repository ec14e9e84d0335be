#pragma once
// Test support for the music code: a file whose bytes a stream gives through a gate, which holds
// the reader (a decoder) at a byte until the test lets it go, and counts the bytes given.

#include "base/file_system.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>

namespace MusicTest {

// Holds readers of bytes at or beyond an offset until it opens.
class Gate {
public:
    void close(std::size_t at) {
        std::lock_guard<std::mutex> lock(mutex_);
        at_ = at;
        open_ = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Whether a reader is held now.
    bool holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    // The bytes readers were let read so far.
    std::uint64_t given() {
        std::lock_guard<std::mutex> lock(mutex_);
        return given_;
    }
    // Waits while byte at is held; returns the end of the bytes that may be read from at now.
    std::size_t pass(std::size_t at, std::size_t end) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!open_ && at >= at_) {
            held_ = true;
            changed_.wait(lock);
        }
        held_ = false;
        const std::size_t until = open_ || end <= at_ ? end : at_;
        given_ += until - at;
        return until;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t at_ = 0;
    bool open_ = true;
    bool held_ = false;
    std::uint64_t given_ = 0;
};

// The bytes as a stream that reads through the gate, a kilobyte at a time, and seeks anywhere.
class GatedBuffer : public std::streambuf {
public:
    GatedBuffer(const std::string& bytes, Gate& gate)
        : base_(const_cast<char*>(bytes.data())), size_(bytes.size()), gate_(gate) {
        setg(base_, base_, base_);
    }

protected:
    int_type underflow() override {
        const auto at = static_cast<std::size_t>(gptr() - eback());
        if (at >= size_)
            return traits_type::eof();
        const std::size_t end = gate_.pass(at, std::min(size_, at + 1024));
        setg(base_, base_ + at, base_ + end);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode) override {
        const auto from = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : static_cast<off_type>(size_);
        const off_type to = from + offset;
        if (to < 0 || to > static_cast<off_type>(size_))
            return pos_type(off_type(-1));
        setg(base_, base_ + to, base_ + to);
        return pos_type(to);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    char* base_;
    std::size_t size_;
    Gate& gate_;
};

class GatedStream : public std::istream {
public:
    GatedStream(const std::string& bytes, Gate& gate)
        : std::istream(nullptr), buffer_(bytes, gate) {
        rdbuf(&buffer_);
    }

private:
    GatedBuffer buffer_;
};

// One file, read through the gate.
class GatedFileSystem : public Kyen::FileSystem {
public:
    GatedFileSystem(std::string bytes, Gate& gate) : bytes_(std::move(bytes)), gate_(gate) {}
    std::unique_ptr<std::istream> openRead(const char*, std::size_t* size) override {
        if (size != nullptr)
            *size = bytes_.size();
        return std::make_unique<GatedStream>(bytes_, gate_);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char*) override { return 1; }

private:
    std::string bytes_;
    Gate& gate_;
};

} // namespace MusicTest
