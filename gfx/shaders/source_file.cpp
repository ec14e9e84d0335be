/*
 * Reads and dates the loaders' text files through the caller's file system or the process-wide
 * one, with one shared name test in front of both, so a name refused for reading gives time 0 and
 * never reaches a file system.
 */
#include "gfx/shaders/source_file.h"

#include "base/global_file_system.h"

#include <cstring>

namespace Ky {

namespace {

bool namesDirectory(const std::string& name) {
    return name.empty() || name.back() == '/' || name.back() == '\\';
}

// A name with a NUL byte would be cut short by the file system's C-string interface.
bool isOpenable(const std::string& name) {
    return !namesDirectory(name) && name.find('\0') == std::string::npos;
}

} // namespace

std::unique_ptr<std::vector<char>> readSourceFile(const std::string& name, Kyen::FileSystem* fs) {
    if (!isOpenable(name))
        return nullptr;
    if (fs)
        return readFile(name.c_str(), *fs);
    return readFile(name.c_str(), *Kyen::globalFileSystem());
}

std::int64_t sourceFileTime(const std::string& name, Kyen::FileSystem* fs) {
    if (!isOpenable(name))
        return 0;
    if (fs)
        return fs->modifiedTime(name.c_str());
    return Kyen::globalFileSystem()->modifiedTime(name.c_str());
}

std::string sourceDirectory(const char* fileName) {
    const char* cut = std::strrchr(fileName, '/');
    // The backslash counts only when the name has no slash at all: "a/b\c" gives "a/", while "a\b"
    // gives "a\".
    if (!cut)
        cut = std::strrchr(fileName, '\\');
    return cut ? std::string(fileName, cut + 1) : std::string();
}

} // namespace Ky
