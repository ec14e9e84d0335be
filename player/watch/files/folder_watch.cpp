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

constexpr std::uint32_t folderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR | IN_DONT_FOLLOW;

bool endsWith(const std::string& text, const char* end) {
    const std::size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

bool isEditorsOwnFile(const std::string& name) {
    // Vim probes a folder with "4913" before it writes there.
    return name.empty() || name.front() == '.' || name.back() == '~' || endsWith(name, ".swp") ||
           endsWith(name, ".swx") || endsWith(name, ".tmp") || name == "4913";
}

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error(printableName(folder) + ": no folder to watch");
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(folder + ": cannot be watched: " + std::strerror(errno));
    watchTree("");
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderWatch::watchTree(const std::string& relative) {
    const std::string path = relative.empty() ? folder_ : folder_ + "/" + relative;
    const int wd = ::inotify_add_watch(fd_, path.c_str(), folderEvents);
    if (wd < 0) {
        if (relative.empty())
            throw std::runtime_error(folder_ + ": cannot be watched: " + std::strerror(errno));
        return; // a folder gone again, or beyond the watch limit: its files are not followed
    }
    folders_[wd] = relative;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return;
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
}

std::set<std::string> FolderWatch::takeChanges() {
    std::set<std::string> changes;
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
            if (event.mask & IN_Q_OVERFLOW) {
                // Saves were lost to a full queue: the folder as a whole counts as saved.
                changes.insert(".");
                continue;
            }
            const auto folder = folders_.find(event.wd);
            if (event.mask & IN_IGNORED) {
                if (folder != folders_.end())
                    folders_.erase(folder);
                continue;
            }
            if (folder == folders_.end() || event.len == 0)
                continue;
            const std::string name(nameStart, ::strnlen(nameStart, event.len));
            if (isEditorsOwnFile(name))
                continue;
            const std::string relative = joined(folder->second, name);
            if (event.mask & IN_ISDIR) {
                if (event.mask & (IN_CREATE | IN_MOVED_TO))
                    watchTree(relative);
                // A folder moved in brings its files along, saved before the watch saw them.
                if ((event.mask & IN_MOVED_TO) && staysInside(relative))
                    changes.insert(relative + "/");
            } else if ((event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && staysInside(relative)) {
                changes.insert(relative);
            }
        }
    }
    return changes;
}

} // namespace KyWatch
