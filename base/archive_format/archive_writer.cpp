/*
 * Builds a whole archive in memory. Adding an entry compresses and scrambles its bytes at once, so
 * build only has to lay out finished pieces: it computes offsets, writes the directory from them,
 * packs it if asked and copies everything into one block of the exact size. Values bound for the
 * format's 32-bit fields are checked on the way, and one that does not fit throws.
 */
#include "base/archive_format/archive_writer.h"

#include "base/archive_format/swizzle.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Kyar {

namespace {

constexpr std::uint64_t maxU32 = std::numeric_limits<std::uint32_t>::max();

// Throws rather than wraps: 4294967296 is refused instead of becoming 0.
std::uint32_t checkedU32(std::uint64_t value, const char* what) {
    if (value > maxU32) {
        throw std::length_error(std::string("kyar: ") + what + " does not fit 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

// Works in place. The seed has to be the length the reader will seed from, or the bytes cannot be
// restored.
void scrambleRange(std::vector<char>& bytes, std::uint32_t seedLength) {
    Swizzle::scramble(bytes.data(), bytes.size(), Swizzle::baseFor(seedLength));
}

} // namespace

std::vector<char> deflateBytes(const char* data, std::size_t size, EntryEncoding encoding) {
    if (encoding == EntryEncoding::Stored) {
        throw std::invalid_argument("kyar: deflateBytes needs a compressed encoding");
    }
    z_stream stream{};
    // 15 is zlib's largest window; adding 16 makes it write a gzip wrapper instead of a zlib one.
    const int windowBits = encoding == EntryEncoding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("kyar: deflateInit2 failed");
    }
    std::vector<char> out(deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(
                                                    size, std::numeric_limits<uLong>::max()))) +
                          64);
    std::size_t consumed = 0;
    int result = Z_OK;
    // zlib counts in unsigned int, so large inputs and outputs go in pieces.
    constexpr std::size_t piece = std::numeric_limits<uInt>::max();
    while (result != Z_STREAM_END) {
        // Doubled only when full. The start size is at least 64, so doubling always gains room.
        if (stream.total_out == out.size()) {
            out.resize(out.size() * 2);
        }
        const std::size_t inputLeft = size - consumed;
        // All pointers are set anew each round, because the resize may have moved the output.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + consumed));
        stream.avail_in = static_cast<uInt>(std::min(inputLeft, piece));
        const std::size_t written = stream.total_out;
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(std::min(out.size() - written, piece));
        const uInt offered = stream.avail_in;
        // Z_FINISH is given once the rest of the input fits one piece. What is left only shrinks,
        // so later rounds keep passing it, as zlib requires.
        result = deflate(&stream, inputLeft <= piece ? Z_FINISH : Z_NO_FLUSH);
        consumed += offered - stream.avail_in;
        // Z_BUF_ERROR only means that no progress was possible this time; the next round offers
        // more room.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            deflateEnd(&stream);
            throw std::runtime_error("kyar: deflate failed");
        }
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Seeded from the packed length, which build stores in front of these bytes, so the reader knows
// the seed before it unpacks.
std::vector<char> packDirectory(const std::vector<char>& directory) {
    std::vector<char> packed =
        deflateBytes(directory.data(), directory.size(), EntryEncoding::Zlib);
    scrambleRange(packed, checkedU32(packed.size(), "packed directory"));
    return packed;
}

// The entry joins the list last, so an add that throws leaves the writer as it was. Duplicate
// names are accepted, though readArchiveDirectory keeps just the first.
void ArchiveWriter::add(std::string name, const char* data, std::size_t size,
                        EntryEncoding encoding) {
    if (name.size() > maxNameLength) {
        throw std::invalid_argument(
            "kyar: entry name longer than 4096 bytes: " + name.substr(0, 64) + "...");
    }
    Entry entry{std::move(name), {}, 0};
    // An empty entry is stored whatever the encoding, since an unpackedSize of 0 is the mark of a
    // stored one.
    if (encoding == EntryEncoding::Stored || size == 0) {
        entry.stored.assign(data, data + size);
        scrambleRange(entry.stored, checkedU32(size, "entry size"));
    } else {
        entry.unpackedSize = checkedU32(size, "entry size");
        entry.stored = deflateBytes(data, size, encoding);
        // Called for its check alone; build later casts this size without one.
        checkedU32(entry.stored.size(), "compressed entry size");
        scrambleRange(entry.stored, entry.unpackedSize);
    }
    entries_.push_back(std::move(entry));
}

std::vector<char> ArchiveWriter::build(DirectoryLayout layout) const {
    // A plain header with count 0 would be read as a packed one, so an empty archive has to be
    // packed.
    if (entries_.empty()) {
        layout = DirectoryLayout::Packed;
    }
    std::uint64_t dataStart = 12; // magic, count 0, directory position
    if (layout == DirectoryLayout::Plain) {
        dataStart = 8;
        for (const Entry& entry : entries_) {
            // Four 4-byte fields and the name. Names of 5 and 3 bytes give 8 + 21 + 19 = 48 as the
            // first entry's offset.
            dataStart += 16 + entry.name.size();
        }
    }

    std::vector<char> directory;
    appendU32(directory, checkedU32(entries_.size(), "entry count"));
    std::uint64_t offset = dataStart;
    for (const Entry& entry : entries_) {
        appendRecord(directory, {checkedU32(offset, "entry offset"),
                                 static_cast<std::uint32_t>(entry.stored.size()),
                                 entry.unpackedSize, entry.name});
        offset += entry.stored.size();
    }
    const std::uint64_t directoryPosition = offset;

    std::vector<char> packed;
    if (layout == DirectoryLayout::Packed) {
        packed = packDirectory(directory);
    }
    // The 4 is the packed length field in front of the packed directory.
    const std::uint64_t archiveSize = directoryPosition + (packed.empty() ? 0 : 4 + packed.size());
    checkedU32(archiveSize, "archive size");

    std::vector<char> header;
    appendBytes(header, archiveMagic, sizeof archiveMagic);
    if (layout == DirectoryLayout::Plain) {
        // The unpacked directory starts with the same count the plain header holds.
        appendBytes(header, directory.data(), directory.size());
    } else {
        appendU32(header, 0);
        appendU32(header, checkedU32(directoryPosition, "directory position"));
    }

    std::vector<char> archive(static_cast<std::size_t>(archiveSize));
    char* cursor = archive.data();
    // Copies without a bounds check, so the pieces put below must add up to archiveSize, in the
    // order the offsets assumed.
    const auto put = [&cursor](const std::vector<char>& bytes) {
        std::copy(bytes.begin(), bytes.end(), cursor);
        cursor += bytes.size();
    };
    put(header);
    for (const Entry& entry : entries_) {
        put(entry.stored);
    }
    if (layout == DirectoryLayout::Packed) {
        std::vector<char> packedLength;
        appendU32(packedLength, static_cast<std::uint32_t>(packed.size()));
        put(packedLength);
        put(packed);
    }
    return archive;
}

} // namespace Kyar
