// The page warmer reads every page of the mappings of its file, and of no other: the pages of
// shared memory mapped twice are in memory once it is done (and the memory may then be written
// without a race), those of another file mapped beside them are not. A file not mapped, or mapped
// smaller than the least worth warming, is not warmed; a warmer destroyed at once stops, and the
// mapping can go after it.

#include "gfx/objects/page_warmer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace page_warmer_test {

namespace {

const std::size_t pageSize = std::size_t(::sysconf(_SC_PAGESIZE));

// Shared memory of a size, open while the object lives, with its mappings.
class SharedMemory {
public:
    explicit SharedMemory(std::size_t bytes)
        : fd_(::memfd_create("page_warmer_test", MFD_CLOEXEC)) {
        if (fd_ >= 0 && ::ftruncate(fd_, off_t(bytes)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        bytes_ = bytes;
    }
    ~SharedMemory() {
        for (void* mapping : mappings_)
            ::munmap(mapping, bytes_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    int fd() const { return fd_; }

    // Maps it all once more, readable and writable as a GL driver maps it.
    unsigned char* map() {
        void* mapping = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        mappings_.push_back(mapping);
        return static_cast<unsigned char*>(mapping);
    }

    // Unmaps the last mapping.
    void unmapLast() {
        ::munmap(mappings_.back(), bytes_);
        mappings_.pop_back();
    }

    // The pages of the memory in memory, as mincore tells of a mapping of it.
    std::size_t residentPages(unsigned char* mapping) const {
        std::vector<unsigned char> resident((bytes_ + pageSize - 1) / pageSize);
        if (::mincore(mapping, bytes_, resident.data()) != 0)
            return 0;
        std::size_t count = 0;
        for (const unsigned char page : resident)
            count += page & 1u;
        return count;
    }

private:
    int fd_;
    std::size_t bytes_ = 0;
    std::vector<void*> mappings_;
};

TEST(PageWarmer, ReadsEveryPageOfTheFilesMappingsAndOfNoOther) {
    constexpr std::size_t bytes = std::size_t(8) << 20;
    SharedMemory warmed(bytes);
    SharedMemory beside(bytes);
    ASSERT_GE(warmed.fd(), 0);
    ASSERT_GE(beside.fd(), 0);
    unsigned char* first = warmed.map();
    unsigned char* second = warmed.map();
    unsigned char* other = beside.map();
    ASSERT_TRUE(first && second && other);
    ASSERT_EQ(warmed.residentPages(first), 0u);

    const std::unique_ptr<Ky::PageWarmer> warmer = Ky::PageWarmer::start(warmed.fd(), bytes);
    ASSERT_NE(warmer, nullptr);
    EXPECT_EQ(warmer->bytes(), 2 * bytes) << "both mappings";
    while (!warmer->done())
        std::this_thread::yield();
    EXPECT_EQ(warmed.residentPages(first), bytes / pageSize);
    EXPECT_EQ(beside.residentPages(other), 0u);
    std::memset(second, 0x5a, bytes);
    EXPECT_EQ(first[bytes - 1], 0x5a);
}

TEST(PageWarmer, IsNotStartedForAFileNotMappedOrMappedSmallerThanWorthIt) {
    SharedMemory memory(16 * pageSize);
    ASSERT_GE(memory.fd(), 0);
    EXPECT_EQ(Ky::PageWarmer::start(memory.fd(), 0), nullptr) << "not mapped";
    ASSERT_NE(memory.map(), nullptr);
    EXPECT_EQ(Ky::PageWarmer::start(memory.fd(), 16 * pageSize + 1), nullptr) << "too small";
    EXPECT_NE(Ky::PageWarmer::start(memory.fd(), 16 * pageSize), nullptr) << "at the least";
    memory.unmapLast();
    EXPECT_EQ(Ky::PageWarmer::start(memory.fd(), 0), nullptr) << "unmapped";
}

// Destroyed at once, the warmer stops before the mapping goes (this would fault otherwise, the
// mapping being far too large to be read in that time).
TEST(PageWarmer, DestroyedWhileWarmingStopsBeforeTheMappingGoes) {
    constexpr std::size_t bytes = std::size_t(1) << 30;
    SharedMemory memory(bytes);
    ASSERT_GE(memory.fd(), 0);
    unsigned char* mapping = memory.map();
    ASSERT_NE(mapping, nullptr);
    std::unique_ptr<Ky::PageWarmer> warmer = Ky::PageWarmer::start(memory.fd(), bytes);
    ASSERT_NE(warmer, nullptr);
    warmer.reset();
    const std::size_t resident = memory.residentPages(mapping);
    memory.unmapLast();
    EXPECT_LT(resident, bytes / pageSize) << "stopped before the end";
}

} // namespace

} // namespace page_warmer_test
