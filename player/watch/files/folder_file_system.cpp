/*
 * Maps names to paths below one host folder and records which names were requested. openRead and
 * modifiedTime both check the name through hostPath, record it through remember, then hand the
 * joined path to host_. The record is a sorted set of normalised names guarded by mutex_, which
 * wasAskedFor and askedFor search by exact name or by folder prefix.
 */
#include "player/watch/files/folder_file_system.h"

#include <utility>

namespace KyWatch {

// Compares whole segments, so "a/../b" is refused while "a/..b" passes; empty and "." segments
// pass too, and plainName drops them.
bool staysInside(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

namespace {

// name without empty or "." segments: "./shaders//a.glsl" is "shaders/a.glsl".
std::string plainName(const std::string& name) {
    std::string plain;
    std::size_t start = 0;
    // With a trailing '/', start reaches name.size() and the last, empty segment is skipped; end +
    // 1 then ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (end > start && name.compare(start, end - start, ".") != 0) {
            if (!plain.empty())
                plain += '/';
            plain.append(name, start, end - start);
        }
        start = end + 1;
    }
    return plain;
}

} // namespace

FolderFileSystem::FolderFileSystem(std::string folder) : folder_(std::move(folder)) {
    // A lone "/" is kept, so the root does not become an empty path.
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

std::string FolderFileSystem::hostPath(const char* name) const {
    if (Kyen::isEmptyName(name) || !staysInside(name))
        return {};
    return folder_ + "/" + name;
}

void FolderFileSystem::remember(const char* name) {
    std::string plain = plainName(name);
    const std::lock_guard<std::mutex> lock(mutex_);
    asked_.insert(std::move(plain));
}

bool FolderFileSystem::wasAskedFor(const std::string& relative) const {
    const std::string plain = plainName(relative);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (relative.empty() || relative.back() != '/')
        return asked_.count(plain) != 0;
    const std::string below = plain + "/";
    // The set is sorted, so the first name not less than "shaders/" shows whether any has that
    // prefix; the slash keeps "shaders2/a" from matching.
    const auto next = asked_.lower_bound(below);
    return next != asked_.end() && next->compare(0, below.size(), below) == 0;
}

std::vector<std::string> FolderFileSystem::askedFor(const std::string& relative) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (relative == ".")
        return {asked_.begin(), asked_.end()};
    const std::string plain = plainName(relative);
    // A single file's name comes back without a lookup in asked_; wasAskedFor tells whether it was
    // requested.
    if (relative.empty() || relative.back() != '/')
        return {plain};
    const std::string below = plain + "/";
    std::vector<std::string> names;
    for (auto next = asked_.lower_bound(below);
         next != asked_.end() && next->compare(0, below.size(), below) == 0; ++next)
        names.push_back(*next);
    return names;
}

std::unique_ptr<std::istream> FolderFileSystem::openRead(const char* name, std::size_t* sizeOut) {
    const std::string path = hostPath(name);
    if (path.empty())
        return nullptr;
    // Recorded before the open, so a missing file is remembered as well.
    remember(name);
    return host_.openRead(path.c_str(), sizeOut);
}

std::unique_ptr<std::ostream> FolderFileSystem::openWrite(const char*) {
    return nullptr;
}

std::int64_t FolderFileSystem::modifiedTime(const char* name) {
    const std::string path = hostPath(name);
    if (path.empty())
        return 0;
    remember(name);
    return host_.modifiedTime(path.c_str());
}

} // namespace KyWatch
