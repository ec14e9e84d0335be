/*
 * Cuts and joins file names purely as text, without checking that they exist; only makeAbsolute
 * reads process state, the current directory, which it passes to absolutePath as the base.
 */
#include "base/paths.h"

#include <filesystem>

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::string parentPath(const std::string& name) {
    if (name.empty())
        return {};
    return std::filesystem::path(name).parent_path().string();
}

std::string relativePath(const std::string& path, const std::string& base) {
    // The size check also keeps path[base.size()] below within the text.
    if (base.empty() || base.size() >= path.size() || path.compare(0, base.size(), base) != 0)
        return path;
    // The base must end where a component of path ends, so "database/a" is not inside "data".
    if (!isSeparator(base.back()) && !isSeparator(path[base.size()]))
        return path;
    // For "data//a" against "data", start moves from 4 to 6 and the result is "a".
    std::size_t start = base.size();
    while (start < path.size() && isSeparator(path[start]))
        ++start;
    if (start == path.size())
        return path;
    return path.substr(start);
}

std::string absolutePath(const std::string& path, const std::string& base) {
    if (base.empty())
        return path;
    if (path.empty())
        return base;
    std::filesystem::path p(path);
    if (p.has_root_directory())
        return path;
    return (std::filesystem::path(base) / p).string();
}

std::string makeAbsolute(const std::string& path) {
    return absolutePath(path, std::filesystem::current_path().string());
}
