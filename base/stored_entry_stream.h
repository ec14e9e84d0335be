#pragma once

#include "base/archive_bytes.h"
#include "base/block_pool.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

namespace Kyar {

// A seekable stream buffer over a stored (not compressed) entry: the length bytes at offset of the
// archive, descrambled with the range seeded from seedLength. Positions count from the entry's
// first byte; a seek lands within [0, length], clamped there.
//
// A large read goes straight from the archive into the caller's buffer and is descrambled there,
// piece by piece as each arrives; small reads are served from a buffer of its own. Where the archive ends before the entry does (a host file that became shorter), reading
// ends early: the stream reports a short read, never made-up bytes.
class StoredEntryBuffer : public std::streambuf {
public:
    StoredEntryBuffer(std::unique_ptr<ArchiveBytes> archive, std::uint64_t offset,
                      std::uint64_t length, std::uint32_t seedLength);

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* destination, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Reads up to count bytes of the entry from position on into destination, descrambled; returns
    // how many it delivered.
    std::size_t fetch(std::uint64_t position, char* destination, std::size_t count);
    // The entry position of the next byte the reader gets.
    std::uint64_t readPosition() const;
    void moveTo(std::uint64_t position);
    void emptyBuffer();

    std::unique_ptr<ArchiveBytes> archive_;
    std::uint64_t offset_;
    std::uint64_t length_;
    std::uint32_t base_;        // the rolling count of the entry's first byte
    std::uint64_t fetched_ = 0; // entry position just after the buffered bytes
    Kyen::PooledVector<char> buffer_; // made on the first small read
};

// An input stream over a stored entry (see StoredEntryBuffer); it owns the archive bytes it reads.
std::unique_ptr<std::istream> openStoredEntryStream(std::unique_ptr<ArchiveBytes> archive,
                                                    std::uint64_t offset, std::uint64_t length,
                                                    std::uint32_t seedLength);

} // namespace Kyar
