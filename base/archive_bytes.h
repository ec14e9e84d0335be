#pragma once

#include "base/block_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kyar {

// The bytes of an archive, read at absolute offsets: the archive's own host file or its bytes in
// memory. Reads keep no position, so a reader can jump about an entry without seeking. Opened for
// every stream of an entry, they come from the block pools.
class ArchiveBytes : public Kyen::PooledObject {
public:
    virtual ~ArchiveBytes() = default;

    // Copies up to count bytes from offset on into destination and returns how many it copied:
    // fewer only where the archive ends (or its file has become shorter) or cannot be read.
    virtual std::size_t readAt(std::uint64_t offset, char* destination, std::size_t count) = 0;
};

// The host file at path, opened for reading (and closed with the returned object). Null when it
// cannot be opened or is no regular file.
std::unique_ptr<ArchiveBytes> openArchiveFileBytes(const std::string& path);

// The size bytes at data. owner, when not null, holds them and is kept alive with the returned
// object; without one the caller keeps the bytes alive and unchanged for as long as it exists.
std::unique_ptr<ArchiveBytes> archiveMemoryBytes(const char* data, std::size_t size,
                                                 std::shared_ptr<const void> owner);

} // namespace Kyar
