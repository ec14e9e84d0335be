#include "player/watch/files/folder_file_system.h"

#include <utility>

namespace KyWatch {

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

FolderFileSystem::FolderFileSystem(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

std::string FolderFileSystem::hostPath(const char* name) const {
    if (Kyen::isEmptyName(name) || !staysInside(name))
        return {};
    return folder_ + "/" + name;
}

std::unique_ptr<std::istream> FolderFileSystem::openRead(const char* name, std::size_t* sizeOut) {
    const std::string path = hostPath(name);
    return path.empty() ? nullptr : host_.openRead(path.c_str(), sizeOut);
}

std::unique_ptr<std::ostream> FolderFileSystem::openWrite(const char*) {
    return nullptr;
}

std::int64_t FolderFileSystem::modifiedTime(const char* name) {
    const std::string path = hostPath(name);
    return path.empty() ? 0 : host_.modifiedTime(path.c_str());
}

} // namespace KyWatch
