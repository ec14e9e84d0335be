#pragma once
// How a capture places its files without touching the user's: the staging name a video is
// written under beside its file, a file told apart from whatever takes its name later, and a
// rename that replaces nothing.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace Kyed {

// The suffix of a video's staging name.
constexpr const char* stagingSuffix = ".part";

// The name a video is written under until it is done: file and ".part", beside it. When that
// name is longer than the folder's names may be (nameMax bytes), file's own name is cut to make
// room, at a character's start (UTF-8).
std::string stagingName(const std::string& file, std::size_t nameMax);

// The longest name the folder of file takes (its own name, not the path); 255 when the folder
// does not say.
std::size_t longestNameBeside(const std::string& file);

// A file as the file system knows it, whatever name it has.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }

    // The open file fd; nothing when it cannot be told.
    static std::optional<FileIdentity> of(int fd);
    // What the name path is itself (a link is not followed); nothing when there is none.
    static std::optional<FileIdentity> at(const std::string& path);
};

// Removes path when it is still the file identity, and nothing else.
void removeIfStill(const std::string& path, const FileIdentity& identity);

// Gives the file from the name to, when nothing has that name: a file or folder there is never
// replaced. False with errno set when it cannot (EEXIST: something has the name).
bool renameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace Kyed
