#pragma once
// Reading the text files of the shader and program loaders (sources, patch files, program files)
// through a file system. Free of GL.

#include "base/file_system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ky {

// The whole file through fs (the process-wide file system when fs is null), or null when it cannot
// be read. A name that is empty or ends in "/" or "\" names a directory (an include or stage with
// an empty name resolves to one) and is never opened.
std::unique_ptr<std::vector<char>> readSourceFile(const std::string& name, Kyen::FileSystem* fs);

// fs's modification time of the file (the process-wide file system when fs is null); 0 for a name
// that readSourceFile would not open.
std::int64_t sourceFileTime(const std::string& name, Kyen::FileSystem* fs);

// The directory part of a loader's file name, to which the names it refers to are appended: up to
// and including the last "/"; without one, up to and including the last "\"; else empty.
std::string sourceDirectory(const char* fileName);

} // namespace Ky
