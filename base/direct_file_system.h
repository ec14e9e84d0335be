#pragma once

#include "base/file_system.h"

namespace Kyen {

// The host's files: a name is a host path, handed to the standard file streams unchanged.
//
// Only regular files are opened for reading: a directory, FIFO or device gives null, so a damaged
// or hostile name can neither block the reader nor report a meaningless size. The object has no
// state, so every operation may run on several threads at once.
class DirectFileSystem : public FileSystem {
public:
    // A binary input stream on a regular file; its size is found by seeking to the end and back.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;
    // A binary output stream that truncates an existing file; null when the path cannot be
    // created or names something other than a regular file.
    std::unique_ptr<std::ostream> openWrite(const char* name) override;
    // The host's modification time in nanoseconds since the epoch (at least 1 for an existing
    // path, so a file stamped at the epoch still counts as present); 0 when stat fails.
    std::int64_t modifiedTime(const char* name) override;
};

} // namespace Kyen
