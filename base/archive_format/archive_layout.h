#pragma once
// The record layout of KYAR archives, shared by the reader and the writer.
//
//   header             "KYAR", u32 entry count N (0: the directory is packed),
//                      u32 directory position D (present only when N is 0)
//   plain directory    N entry records, right after the header
//   packed directory   at D: u32 packed length P, then P bytes: the directory (u32 count, then the
//                      records) compressed with zlib and scrambled, seeded from P
//   entry record       u32 offset, u32 size, u32 unpackedSize (0: stored as is),
//                      u32 name length L (at most maxNameLength), L name bytes
//
// All integers are unsigned 32-bit little-endian; offsets count from the archive's first byte.
// Stored bytes are scrambled, seeded from unpackedSize when it is not 0, else from size; when
// unpackedSize is not 0 they form a zlib or gzip stream that inflates to unpackedSize bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kyar {

inline constexpr char archiveMagic[4] = {'K', 'Y', 'A', 'R'};
inline constexpr std::uint32_t maxNameLength = 4096;

// Size of the blocks in which compressed entries and the packed directory are read and inflated.
// zlib runs markedly slower when it is fed and emptied a few KiB at a time, so the blocks are large;
// an open entry stream holds three of them.
inline constexpr std::size_t archiveBlockSize = 64 * 1024;

struct DirectoryRecord {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t unpackedSize = 0;
    std::string name;
};

void appendU32(std::vector<char>& out, std::uint32_t value);

void appendBytes(std::vector<char>& out, const char* bytes, std::size_t count);

// Appends the record with the name's length as L (any length: the caller checks it).
void appendRecord(std::vector<char>& out, const DirectoryRecord& record);

} // namespace Kyar
