#pragma once

#include "base/archive_format/archive_layout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Kyar {

enum class EntryEncoding {
    Stored, // the bytes as they are (scrambled only), so the entry stream can seek
    Zlib,   // a zlib stream (RFC 1950)
    Gzip,   // a gzip stream (RFC 1952)
};

enum class DirectoryLayout {
    Packed, // compressed and scrambled at the end of the archive
    Plain,  // records right after the header
};

// The bytes compressed at the best level into a zlib or gzip stream (encoding must be Zlib or
// Gzip).
std::vector<char> deflateBytes(const char* data, std::size_t size, EntryEncoding encoding);

// An unpacked directory (count and records) as the P bytes of a packed directory: compressed with
// zlib, then scrambled seeded from P.
std::vector<char> packDirectory(const std::vector<char>& directory);

// Builds a KYAR archive in memory. Entries are encoded when they are added and written in the order
// they were added.
class ArchiveWriter {
public:
    // Adds an entry. An empty entry is always stored: a compressed entry needs an unpacked size
    // other than 0. Throws std::invalid_argument for a name longer than maxNameLength and
    // std::length_error for an entry whose sizes do not fit 32 bits.
    void add(std::string name, const char* data, std::size_t size, EntryEncoding encoding);

    // The whole archive. A plain directory needs at least one entry (a count of 0 in the header
    // means a packed one), so an archive without entries is always packed. Throws
    // std::length_error when the archive would grow beyond 4 GiB.
    std::vector<char> build(DirectoryLayout layout) const;

private:
    struct Entry {
        std::string name;
        std::vector<char> stored; // encoded and scrambled
        std::uint32_t unpackedSize;
    };

    std::vector<Entry> entries_;
};

} // namespace Kyar
