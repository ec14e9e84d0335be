#pragma once

#include "base/archive.h"

#include <istream>
#include <memory>
#include <string>
#include <unordered_map>

namespace Kyar {

using ArchiveEntries = std::unordered_map<std::string, Archive::Entry>;

// Reads the header and the directory from archiveStream, positioned at the archive's first byte,
// into entries (the first record of a name wins). The stream is moved and, for a packed directory,
// kept by the directory's reader until it is done. Throws std::runtime_error with
// "kyar: not an archive", "kyar: premature EOF" or "kyar: absurdly long filename".
void readArchiveDirectory(std::shared_ptr<std::istream> archiveStream, ArchiveEntries& entries);

} // namespace Kyar
