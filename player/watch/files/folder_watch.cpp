#include "player/watch/files/folder_watch.h"

#include "base/text.h"
#include "player/watch/files/folder_file_system.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace KyWatch {

namespace {

// What a folder's watch reports: files written, closed, renamed, made and removed; folders made
// and moved. Links below the top are not followed.
constexpr std::uint32_t folderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY |
                                       IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR | IN_DONT_FOLLOW;
// The top folder's: the same, through a link to it, and its own going.
constexpr std::uint32_t rootEvents =
    (folderEvents & ~std::uint32_t(IN_DONT_FOLLOW)) | IN_DELETE_SELF | IN_MOVE_SELF;
// The parent's: names made, removed and renamed (the folder's own among them).
constexpr std::uint32_t parentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

bool endsWith(const std::string& text, const char* end) {
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

bool isBelow(const std::string& relative, const std::string& folder) {
    return relative == folder ||
           (relative.size() > folder.size() && relative.compare(0, folder.size(), folder) == 0 &&
            relative[folder.size()] == '/');
}

} // namespace

bool isEditorsOwnFile(const std::string& name) {
    // Vim probes a folder with "4913" before it writes there.
    return name.empty() || name.front() == '.' || name.back() == '~' || endsWith(name, ".swp") ||
           endsWith(name, ".swx") || endsWith(name, ".tmp") || name == "4913";
}

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
    struct stat info {};
    if (::stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error(printableName(folder) + ": no folder to watch");
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(printableName(folder) +
                                 ": cannot be watched: " + std::strerror(errno));
    if (!watchTree("")) {
        const int error = errno;
        ::close(fd_);
        throw std::runtime_error(printableName(folder) +
                                 ": cannot be watched: " + std::strerror(error));
    }
    const std::size_t slash = folder_.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : folder_.substr(0, slash);
    nameInParent_ = slash == std::string::npos ? folder_ : folder_.substr(slash + 1);
    // Without a parent to watch (the root, or one that may not be read) the folder is still
    // watched; only its coming again goes unnoticed.
    if (!nameInParent_.empty())
        parentWatch_ = ::inotify_add_watch(fd_, parent.c_str(), parentEvents);
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderWatch::watchTree(const std::string& relative) {
    const std::string path = relative.empty() ? folder_ : folder_ + "/" + relative;
    const int wd =
        ::inotify_add_watch(fd_, path.c_str(), relative.empty() ? rootEvents : folderEvents);
    if (wd < 0)
        return false; // a folder gone again, or beyond the watch limit: its files are not followed
    if (relative.empty()) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            ::inotify_rm_watch(fd_, wd);
            return false;
        }
        rootWatch_ = wd;
        rootDevice_ = info.st_dev;
        rootInode_ = info.st_ino;
    }
    folders_[wd] = relative;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || isEditorsOwnFile(name))
            continue;
        struct stat info {};
        const std::string child = joined(relative, name);
        if (::lstat((folder_ + "/" + child).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            watchTree(child);
    }
    ::closedir(dir);
    return true;
}

void FolderWatch::dropWatches() {
    for (const auto& folder : folders_)
        ::inotify_rm_watch(fd_, folder.first);
    folders_.clear();
    rootWatch_ = -1;
    beingWritten_.clear();
}

void FolderWatch::lookAtFolder(FolderChanges& changes) {
    struct stat info {};
    const bool there = ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (there && rootWatch_ >= 0 && info.st_dev == rootDevice_ && info.st_ino == rootInode_)
        return; // the same folder, still in place
    // Whatever is watched is no longer the folder under its name.
    dropWatches();
    if (there && watchTree(""))
        changes.saved.insert(".");
}

FolderChanges FolderWatch::takeChanges() {
    FolderChanges changes;
    const bool wasWatching = watching();
    bool folderMoved = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* nameStart = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            const std::string name(nameStart, event.len == 0 ? 0 : ::strnlen(nameStart, event.len));
            if (event.mask & IN_Q_OVERFLOW) {
                // Saves were lost to a full queue: the folder as a whole counts as saved, and
                // what was being written is not known any more.
                changes.saved.insert(".");
                beingWritten_.clear();
                folderMoved = true; // the folder's own going may be among the lost
                continue;
            }
            if (event.wd == parentWatch_) {
                folderMoved = folderMoved || name == nameInParent_;
                continue;
            }
            const auto folder = folders_.find(event.wd);
            if (folder == folders_.end())
                continue;
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (event.wd == rootWatch_)
                    folderMoved = true;
                else if (event.mask & IN_IGNORED)
                    folders_.erase(folder);
                continue;
            }
            if (event.len == 0 || isEditorsOwnFile(name))
                continue;
            const std::string relative = joined(folder->second, name);
            if (!staysInside(relative))
                continue;
            if (event.mask & IN_ISDIR) {
                if (event.mask & (IN_CREATE | IN_MOVED_TO))
                    watchTree(relative);
                // A folder moved in brings its files along, saved before the watch saw them.
                if (event.mask & IN_MOVED_TO)
                    changes.saved.insert(relative + "/");
                if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                    changes.removed.insert(relative + "/");
                    // A folder moved away keeps its watches: they no longer watch the folder.
                    for (auto it = folders_.begin(); it != folders_.end();) {
                        if (isBelow(it->second, relative)) {
                            ::inotify_rm_watch(fd_, it->first);
                            it = folders_.erase(it);
                        } else {
                            ++it;
                        }
                    }
                }
            } else if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                beingWritten_.erase(relative);
                changes.removed.erase(relative);
                changes.saved.insert(relative);
            } else if (event.mask & (IN_CREATE | IN_MODIFY)) {
                beingWritten_.insert(relative);
            } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                beingWritten_.erase(relative);
                changes.saved.erase(relative);
                changes.removed.insert(relative);
            }
        }
    }
    if (folderMoved)
        lookAtFolder(changes);
    changes.folderGone = wasWatching && !watching();
    return changes;
}

} // namespace KyWatch
