/*
 * Looks for a name in the project file by a plain byte search over a cached copy, read again only
 * when stat shows another time or size.
 */
#include "player/watch/files/project_text.h"

#include "player/watch/files/folder_file_system.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace KyWatch {

namespace {

// strchr would also find the terminating zero, so a zero byte is ruled out first and ends a name.
bool isNameByte(char byte) {
    return std::isalnum(static_cast<unsigned char>(byte)) != 0 ||
           (byte != '\0' && std::strchr("._-/+~#@", byte) != nullptr);
}

} // namespace

ProjectText::ProjectText(const FolderFileSystem& folder, std::string file)
    : folder_(folder), file_(std::move(file)) {}

bool ProjectText::names(const std::string& relative) {
    const std::string path = folder_.hostPath(file_.c_str());
    struct stat info {};
    // An empty name would be found at position 0 and count as named.
    if (relative.empty() || path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    const std::int64_t time = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // The initial size of -1 matches no file, so the first call reads.
    if (time != time_ || info.st_size != size_) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        time_ = time;
        size_ = info.st_size;
    }
    // As a whole name: what stands before it is no part of a name ("a.png" is not named by
    // "data.png").
    for (std::size_t at = bytes_.find(relative); at != std::string::npos;
         at = bytes_.find(relative, at + 1)) {
        // In "x/a.png" the slash rules out "a.png", and the search goes on one byte later.
        if (at == 0 || !isNameByte(bytes_[at - 1]))
            return true;
    }
    return false;
}

} // namespace KyWatch
