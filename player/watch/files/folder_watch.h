#pragma once
// The watch of a folder and every folder below it (inotify): the files written and closed, or
// renamed into place, as editors save, the files removed or renamed away, and the files being
// written (opened for writing and not yet closed). Folders made or moved in later are watched from
// then on. The folder's parent is watched too: a folder deleted or renamed away is said gone, and a
// folder that comes again under its name (made anew, cloned again, renamed back) is watched from
// then on and counts as saved as a whole. A symbolic link to a folder is followed at the top only.
// Nothing blocks: changes are taken between frames. Names of hidden files and of editors' backups
// and swap files (".name", "name~", "name.swp", "4913" and the like) are left out, as are names
// that would not stay inside the folder. Main thread only.

#include <sys/types.h>

#include <map>
#include <set>
#include <string>

namespace KyWatch {

// What happened in the folder since the last look.
struct FolderChanges {
    // The names (relative to the folder, '/'-separated) of the files saved: written and closed,
    // or renamed into place; a folder moved in is named with a '/' at its end, and "." stands for
    // the whole folder (the kernel's queue of changes overflowed, or the folder came again).
    std::set<std::string> saved;
    // The files removed or renamed away (an editor that saves by renaming the old file away and
    // writing the new one removes and saves the same name).
    std::set<std::string> removed;
    // The folder went (deleted, or renamed away): nothing is watched until it comes again.
    bool folderGone = false;

    bool empty() const { return saved.empty() && removed.empty() && !folderGone; }
};

class FolderWatch {
public:
    // Watches folder (a symbolic link to one too, with or without a '/' at its end); throws
    // std::runtime_error naming it when it is no folder or cannot be watched.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The changes since the last call, without waiting.
    FolderChanges takeChanges();
    // The files opened for writing and not closed yet, as the changes taken so far show them.
    const std::set<std::string>& beingWritten() const { return beingWritten_; }
    // Whether the folder is there and watched.
    bool watching() const { return rootWatch_ >= 0; }
    // The descriptor that becomes readable when there are changes to take (for a loop that waits
    // for events: poll it, never read it).
    int descriptor() const { return fd_; }

private:
    // Watches the folder at relative (empty: the watched folder) and every folder below it; false
    // when the watched folder itself cannot be watched.
    bool watchTree(const std::string& relative);
    // Acts on a change of the folder's own name in its parent (or of the folder itself): drops
    // the watches of a folder gone, watches a folder come anew.
    void lookAtFolder(FolderChanges& changes);
    void dropWatches();

    std::string folder_;
    int fd_ = -1;
    // The watch of the folder's parent (-1 when it cannot be watched), and the folder's name there.
    int parentWatch_ = -1;
    std::string nameInParent_;
    // The watch of the folder itself (-1 while it is gone) and the folder it is (device, inode).
    int rootWatch_ = -1;
    dev_t rootDevice_ = 0;
    ino_t rootInode_ = 0;
    // Each watch descriptor's folder, relative to the watched one ("" for itself).
    std::map<int, std::string> folders_;
    std::set<std::string> beingWritten_;
};

// Whether a saved file's name (its last component) is one a maker's tools write beside the real
// files: hidden, a backup or a swap file.
bool isEditorsOwnFile(const std::string& name);

} // namespace KyWatch
