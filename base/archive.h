#pragma once

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Kyar {

// A read-only file system over a KYAR archive held in a host file or in memory. The directory is
// read once, by the constructor; every openRead hands out a fresh, independent stream over one
// entry (descrambled and, for a compressed entry, inflated). Names are compared byte for byte.
//
// Constructors throw std::runtime_error with one of the texts "kyar: failed to open file",
// "kyar: empty buffer", "kyar: not an archive", "kyar: premature EOF" and
// "kyar: absurdly long filename".
//
// After construction the archive is only read, so openRead and modifiedTime may run on several
// threads at once; prefetch changes entries and must not run while others read.
class Archive : public Kyen::FileSystem {
public:
    struct Entry {
        std::uint64_t offset = 0;       // of the stored bytes in the archive
        std::uint64_t size = 0;         // number of stored bytes
        std::uint64_t unpackedSize = 0; // length after inflation; 0 for a stored entry
        std::shared_ptr<std::vector<char>> prefetched; // the whole entry once prefetched
    };

    // An archive in a host file, which must stay in place: every openRead opens it anew. Only a
    // regular file counts as openable.
    explicit Archive(const char* path);

    // An archive in a buffer handed over to it (pass it with std::move; the caller's pointer becomes
    // null). The archive and its copies keep the buffer alive.
    explicit Archive(std::unique_ptr<std::vector<char>> buffer);

    // An archive in memory that the caller keeps alive and unchanged for as long as the archive and
    // every stream from it exist (the arrays built into the program).
    Archive(const char* data, std::size_t length);

    // A copy has its own entries table (prefetched data shared) and shares an owned buffer.
    Archive(const Archive& other);
    Archive& operator=(const Archive& other);
    ~Archive() override;
    void swap(Archive& other) noexcept;

    // A stream over the entry, its size (unpackedSize for a compressed entry, size for a stored one)
    // in sizeOut. Null for a null, empty or unknown name, when the archive cannot be opened, and for
    // a damaged entry: one whose stored range lies outside the archive or whose unpackedSize no zlib
    // stream of its size could reach. Streams over an archive in memory or over prefetched data read
    // memory the archive's owner holds, so they must be deleted before it goes away.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;

    // Always null: archives are read-only.
    std::unique_ptr<std::ostream> openWrite(const char* name) override;

    // 1 when the name is an entry, else 0. Entries carry no time.
    std::int64_t modifiedTime(const char* name) override;

    // With prefetching enabled, reads an entry of an archive in a file into memory (once), so later
    // openRead calls are served from there. An entry that cannot be read to its end is not kept.
    void prefetch(const char* name) override;

    void setPrefetch(bool enabled);

    // Every entry's name, in no particular order.
    std::vector<std::string> listNames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline void swap(Archive& a, Archive& b) noexcept {
    a.swap(b);
}

} // namespace Kyar
