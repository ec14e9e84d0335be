/*
 * Appends the archive's fields to a growing byte vector, lowest byte first whatever the host's
 * byte order.
 */
#include "base/archive_format/archive_layout.h"

#include <cstring>

namespace Kyar {

void appendU32(std::vector<char>& out, std::uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) {
        // 0x01020304 goes out as 04 03 02 01.
        out.push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
    }
}

void appendBytes(std::vector<char>& out, const char* bytes, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + count);
    // With nothing to copy either pointer may be null, which memcpy does not allow.
    if (count > 0) {
        std::memcpy(out.data() + at, bytes, count);
    }
}

void appendRecord(std::vector<char>& out, const DirectoryRecord& record) {
    appendU32(out, record.offset);
    appendU32(out, record.size);
    appendU32(out, record.unpackedSize);
    appendU32(out, static_cast<std::uint32_t>(record.name.size()));
    appendBytes(out, record.name.data(), record.name.size());
}

} // namespace Kyar
