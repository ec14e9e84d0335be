#pragma once

#include "base/archive.h"

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>

namespace Kyar {

// By name; looked up by a name's characters without making a string of them, so that opening a
// file of the archive allocates nothing for the lookup.
using ArchiveEntries = std::map<std::string, Archive::Entry, std::less<>>;

// Reads the header and the directory from archiveStream, positioned at the archive's first byte,
// into entries (the first record of a name wins). The stream is moved and, for a packed directory,
// kept by the directory's reader until it is done. Throws std::runtime_error with
// "kyar: not an archive", "kyar: premature EOF" or "kyar: absurdly long filename".
void readArchiveDirectory(std::shared_ptr<std::istream> archiveStream, ArchiveEntries& entries);

} // namespace Kyar
