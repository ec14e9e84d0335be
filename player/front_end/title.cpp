/*
 * Fetches the title file's bytes through the process-wide file system, then cuts them at the first
 * line end; the reading and the cutting are separate.
 */
#include "player/front_end/title.h"

#include "base/file_system.h"
#include "base/global_file_system.h"

#include <algorithm>

namespace {

const char* const fallbackTitle = "demo";

bool endsTitle(char c) {
    return c == '\0' || c == '\n' || c == '\r';
}

} // namespace

std::string titleFromFile(const std::vector<char>* contents) {
    if (contents == nullptr)
        return fallbackTitle;
    const auto end = std::find_if(contents->begin(), contents->end(), endsTitle);
    // An empty file ends up here too, and so does a leading line break: "\r\nX" gives "demo", not
    // "X".
    if (end == contents->begin())
        return fallbackTitle;
    return std::string(contents->begin(), end);
}

std::string readTitle() {
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    const std::unique_ptr<std::vector<char>> contents = readFile("title.txt", *fileSystem);
    return titleFromFile(contents.get());
}
