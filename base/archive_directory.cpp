/*
 * Turns an archive's header and directory into a table of entries. After the magic is checked, the
 * records are read either in place or, for a packed directory, through a stream that unpacks them;
 * both ways end in readRecords. Fields must be consumed in stored order, and damage ends the
 * reading with an exception.
 */
#include "base/archive_directory.h"

#include "base/archive_format/archive_layout.h"
#include "base/archive_stream.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Kyar {

namespace {

[[noreturn]] void fail(const char* text) {
    throw std::runtime_error(text);
}

// One little-endian field, read byte by byte; a stream that fails on it ends the directory.
std::uint32_t readField(std::istream& stream) {
    std::uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte) {
        // At the end of the stream get() yields EOF, which the mask turns into 0xFF; the check
        // after the loop discards such a value.
        const auto next = stream.get();
        value |= static_cast<std::uint32_t>(next & 0xFF) << (8 * byte);
    }
    if (stream.fail()) {
        fail("kyar: premature EOF");
    }
    return value;
}

void readRecords(std::istream& directory, std::uint32_t count, ArchiveEntries& entries) {
    std::string name;
    for (std::uint32_t record = 0; record < count; ++record) {
        Archive::Entry entry;
        entry.offset = readField(directory);
        entry.size = readField(directory);
        entry.unpackedSize = readField(directory);
        const std::uint32_t nameLength = readField(directory);
        // Checked before the resize, so a damaged length cannot demand gigabytes.
        if (nameLength > maxNameLength) {
            fail("kyar: absurdly long filename");
        }
        name.resize(nameLength);
        directory.read(name.data(), nameLength);
        if (directory.fail()) {
            fail("kyar: premature EOF");
        }
        // Does nothing when the name is already present, so the first of duplicate records stays.
        entries.try_emplace(name, std::move(entry));
    }
}

} // namespace

void readArchiveDirectory(std::shared_ptr<std::istream> archiveStream, ArchiveEntries& entries) {
    char magic[sizeof archiveMagic] = {};
    archiveStream->read(magic, sizeof magic);
    if (archiveStream->gcount() != sizeof magic ||
        std::memcmp(magic, archiveMagic, sizeof magic) != 0) {
        fail("kyar: not an archive");
    }
    const std::uint32_t count = readField(*archiveStream);
    if (count != 0) {
        // A plain directory: the records follow the header.
        readRecords(*archiveStream, count, entries);
        return;
    }
    const std::uint32_t directoryPosition = readField(*archiveStream);
    archiveStream->seekg(directoryPosition);
    const std::uint32_t packedLength = readField(*archiveStream);
    const std::unique_ptr<std::istream> directory =
        openRangeStream(std::move(archiveStream), packedLength, packedLength, true);
    // The argument takes the count off the stream before readRecords starts on the records.
    readRecords(*directory, readField(*directory), entries);
}

} // namespace Kyar
