/*
 * Works out temporary names that fit a folder's limit, and removes or renames files only after
 * checking what a name refers to. The limit from longestNameBeside suits stagingName's nameMax,
 * and an identity taken earlier lets removeIfStill recognise the same device and inode later.
 */
#include "player/capture/file_placing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace Kyed {

std::string stagingName(const std::string& file, std::size_t nameMax) {
    const std::size_t slash = file.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t suffix = std::strlen(stagingSuffix);
    const std::size_t room = nameMax > suffix ? nameMax - suffix : 0;
    std::size_t end = file.size();
    // With nameMax 255 the suffix leaves 250 bytes; a two-byte character at offsets 249 and 250
    // moves the cut back to 249.
    if (end - nameStart > room) {
        end = nameStart + room;
        // Never half a character: back to the first byte of the one cut.
        while (end > nameStart && (static_cast<unsigned char>(file[end]) & 0xC0) == 0x80)
            --end;
    }
    return file.substr(0, end) + stagingSuffix;
}

std::size_t longestNameBeside(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    // A slash at position 0 needs its own case, since the substring before it would be empty.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

std::optional<FileIdentity> FileIdentity::of(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> FileIdentity::at(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

void removeIfStill(const std::string& path, const FileIdentity& identity) {
    // A missing path gives nullopt, which equals no identity, so nothing is unlinked.
    if (FileIdentity::at(path) == identity)
        ::unlink(path.c_str());
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: a second name is made only when none is there, then the
    // first is removed.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link fails with EEXIST when the name is taken, so the fallback also replaces nothing and
    // leaves errno for the caller.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace Kyed
