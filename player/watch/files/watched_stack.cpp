/*
 * Builds the process-wide file stack from the bottom up, and finds the folder again by its place
 * at the end.
 */
#include "player/watch/files/watched_stack.h"

#include "base/archive.h"
#include "base/global_file_system.h"
#include "base/prefetch_file_system.h"
#include "base/text.h"
#include "player/front_end/startup_failure.h"
#include "player/watch/files/folder_file_system.h"

#include <sys/stat.h>

namespace KyWatch {

std::shared_ptr<Kyen::FileSystemStack> makeWatchedStack(const std::string& folder) {
    struct stat info {};
    // Checked before the global file system is replaced, so a refused folder leaves the former one
    // in place.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw StartupFailure(printableName(folder) + ": no folder to watch");
    auto stack = std::make_shared<Kyen::FileSystemStack>();
    stack->push_back(std::make_shared<Kyar::PrefetchFileSystem>());
    Kyen::setGlobalFileSystem(stack);
    try {
        stack->push_back(std::make_shared<Kyar::Archive>("data.ky"));
    } catch (...) {
        // No archive below the folder: the folder holds the whole production.
    }
    stack->push_back(std::make_shared<FolderFileSystem>(folder));
    return stack;
}

FolderFileSystem& watchedFolder(Kyen::FileSystemStack& stack) {
    // Needs the folder to be the last layer pushed: with another type on top the cast throws
    // std::bad_cast.
    return dynamic_cast<FolderFileSystem&>(*stack.back());
}

} // namespace KyWatch
