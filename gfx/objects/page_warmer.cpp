/*
 * Looks up where a file is mapped by matching its device and inode against the process's own map
 * list, then walks those ranges a page at a time in the background. The ranges are taken once,
 * before the thread exists, so a mapping made later is not read. Owner and thread signal each
 * other through two atomic flags, one to stop early and one for a finished walk.
 */
#include "gfx/objects/page_warmer.h"

#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

namespace Ky {

namespace {

#if defined(__linux__)

// The mappings of the file of device and inode in /proc/self/maps, whose lines read
// "begin-end perms offset major:minor inode path" (the numbers but the inode in hexadecimal).
std::vector<PageWarmer::Range> mappingsOf(dev_t device, ino_t inode) {
    std::vector<PageWarmer::Range> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        char colon = 0;
        std::string perms;
        std::string offset;
        unsigned long major = 0;
        unsigned long minor = 0;
        unsigned long long number = 0;
        fields >> std::hex >> begin >> dash >> end >> perms >> offset >> major >> colon >> minor >>
            std::dec >> number;
        // A line that did not parse fails the stream test and is skipped. Unreadable mappings are
        // left out because reading them would fault.
        if (fields && dash == '-' && colon == ':' && end > begin && number == inode &&
            major == ::major(device) && minor == ::minor(device) && perms[0] == 'r')
            ranges.push_back({begin, end});
    }
    return ranges;
}

// The mappings of the file open as fd.
std::vector<PageWarmer::Range> mappingsOf(int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return {};
    return mappingsOf(file.st_dev, file.st_ino);
}

std::uintptr_t pageSize() {
    return std::uintptr_t(::sysconf(_SC_PAGESIZE));
}

#else

// The empty list makes start return null before any thread is made.
std::vector<PageWarmer::Range> mappingsOf(int) {
    return {};
}

std::uintptr_t pageSize() {
    return 4096;
}

#endif

} // namespace

std::unique_ptr<PageWarmer> PageWarmer::start(int fd, std::size_t minimumBytes) {
    std::unique_ptr<PageWarmer> warmer(new PageWarmer(mappingsOf(fd)));
    // The zero test matters when minimumBytes is 0, which would let an empty warmer through.
    if (warmer->bytes_ == 0 || warmer->bytes_ < minimumBytes)
        return nullptr;
    try {
        // The thread keeps a raw pointer, valid because the object stays put on the heap and its
        // destructor joins.
        warmer->thread_ = std::thread(&PageWarmer::warm, warmer.get());
    } catch (const std::system_error&) {
        return nullptr;
    }
    return warmer;
}

PageWarmer::PageWarmer(std::vector<Range> ranges) : ranges_(std::move(ranges)) {
    for (const Range& range : ranges_)
        bytes_ += range.end - range.begin;
}

PageWarmer::~PageWarmer() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

void PageWarmer::warm() {
    const std::uintptr_t step = pageSize();
    // The bytes read are summed into a volatile, so that the compiler keeps every read.
    volatile unsigned char sink = 0;
    for (const Range& range : ranges_) {
        // Mappings begin on a page boundary, so with 4096-byte pages a 12288-byte range takes
        // three reads.
        for (std::uintptr_t page = range.begin; page < range.end; page += step) {
            if (stop_.load(std::memory_order_relaxed))
                return;
            sink = static_cast<unsigned char>(
                sink + *reinterpret_cast<const volatile unsigned char*>(page));
        }
    }
    // Not reached after an early stop, so done() stays false then.
    done_.store(true, std::memory_order_release);
}

} // namespace Ky
