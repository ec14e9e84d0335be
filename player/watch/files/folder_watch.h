#pragma once
// The watch of a folder and every folder below it (inotify): the files written and closed, or
// renamed into place, as editors save. Folders made or moved in later are watched from then on.
// Nothing blocks: changes are taken between frames. Names of hidden files and of editors' backups
// and swap files (".name", "name~", "name.swp", "4913" and the like) are left out, as are names
// that would not stay inside the folder. Main thread only.

#include <map>
#include <set>
#include <string>

namespace KyWatch {

class FolderWatch {
public:
    // Watches folder; throws std::runtime_error naming it when it is no folder or cannot be
    // watched.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The names (relative to the folder, '/'-separated) of the files saved since the last call,
    // without waiting; a folder moved in is named with a '/' at its end, and "." stands for the
    // whole folder when the kernel's queue of changes overflowed.
    std::set<std::string> takeChanges();

private:
    // Watches the folder at relative (empty: the watched folder) and every folder below it.
    void watchTree(const std::string& relative);

    std::string folder_;
    int fd_ = -1;
    // Each watch descriptor's folder, relative to the watched one ("" for itself).
    std::map<int, std::string> folders_;
};

// Whether a saved file's name (its last component) is one a maker's tools write beside the real
// files: hidden, a backup or a swap file.
bool isEditorsOwnFile(const std::string& name);

} // namespace KyWatch
