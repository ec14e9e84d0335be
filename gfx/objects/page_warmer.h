#pragma once
// Reads one byte of every page of this process's mappings of a file, on a thread of its own, so
// that the pages are in place before the thread that writes them comes. A software GL driver
// (Mesa's llvmpipe) maps the memory it imports into this process, and the first touch of each page
// of it costs a page fault: some 13 us a page in the virtual machines measured here (3.4 s for a
// gigabyte), which the thread uploading a texture would otherwise pay within its frames. A driver
// that keeps the memory out of this process's reach maps nothing, and nothing is warmed. On Linux
// only (the mappings are read from /proc/self/maps): elsewhere nothing is warmed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Ky {

class PageWarmer {
public:
    // Starts warming the mappings of the file open as fd: those of its device and inode. The
    // mappings must stay until the warmer is done or destroyed. Nothing when the file is not
    // mapped, when its mappings hold less than minimumBytes (not worth a thread) or when no
    // thread can start.
    static std::unique_ptr<PageWarmer> start(int fd, std::size_t minimumBytes);
    // Stops the thread (within a page) and waits for it.
    ~PageWarmer();
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // Whether every page has been read; the reads then happen before whatever the caller does
    // next with the memory.
    bool done() const { return done_.load(std::memory_order_acquire); }
    // The bytes of the mappings being warmed.
    std::size_t bytes() const { return bytes_; }

    // A mapping's addresses, [begin, end).
    struct Range {
        std::uintptr_t begin;
        std::uintptr_t end;
    };

private:
    explicit PageWarmer(std::vector<Range> ranges);
    void warm();

    const std::vector<Range> ranges_;
    std::size_t bytes_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace Ky
