#pragma once
// The first stack of "player --watch DIR": the host's files at the bottom, "data.ky" of the
// working directory above them when it opens (as the built-in data bank lies below the
// production's own files), and the folder on top, so that its files hide those of the same name
// below.

#include "base/file_system.h"

#include <memory>
#include <string>

namespace KyWatch {

class FolderFileSystem;

// Makes that stack the process-wide file system and returns it. Throws StartupFailure when folder
// is no folder.
std::shared_ptr<Kyen::FileSystemStack> makeWatchedStack(const std::string& folder);
// The folder on top of a stack makeWatchedStack made.
FolderFileSystem& watchedFolder(Kyen::FileSystemStack& stack);

} // namespace KyWatch
