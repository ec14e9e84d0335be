/*
 * Searches several file systems as one and loads whole files through the FileSystem interface. The
 * stack walks its vector backwards, so the member pushed last answers first and the first success
 * ends the search; prefetch alone goes on through all members. readFile allocates once from the
 * size that openRead reports, then checks that the stream delivered that much.
 */
#include "base/file_system.h"

#include <limits>

namespace Kyen {

FileSystem::~FileSystem() = default;

void FileSystem::prefetch(const char*) {}

std::unique_ptr<std::istream> FileSystemStack::openRead(const char* name, std::size_t* sizeOut) {
    if (isEmptyName(name)) {
        return nullptr;
    }
    for (auto member = rbegin(); member != rend(); ++member) {
        if (*member) {
            // Each member asked gets the same sizeOut, so its value means something only when a
            // stream is returned.
            if (auto stream = (*member)->openRead(name, sizeOut)) {
                return stream;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<std::ostream> FileSystemStack::openWrite(const char* name) {
    if (isEmptyName(name)) {
        return nullptr;
    }
    for (auto member = rbegin(); member != rend(); ++member) {
        if (*member) {
            // A member that refuses the name passes it on to the one below, so a write may land
            // lower than the member that answers a read of the same name.
            if (auto stream = (*member)->openWrite(name)) {
                return stream;
            }
        }
    }
    return nullptr;
}

std::int64_t FileSystemStack::modifiedTime(const char* name) {
    if (isEmptyName(name)) {
        return 0;
    }
    for (auto member = rbegin(); member != rend(); ++member) {
        if (*member) {
            std::int64_t time = (*member)->modifiedTime(name);
            // A stamp of 0 or less counts as absent, and the search goes on below.
            if (time > 0) {
                return time;
            }
        }
    }
    return 0;
}

void FileSystemStack::prefetch(const char* name) {
    if (isEmptyName(name)) {
        return;
    }
    for (auto member = rbegin(); member != rend(); ++member) {
        if (*member) {
            (*member)->prefetch(name);
        }
    }
}

} // namespace Kyen

std::unique_ptr<std::vector<char>> readFile(const char* name, Kyen::FileSystem& fs) {
    if (Kyen::isEmptyName(name)) {
        return nullptr;
    }
    std::size_t size = 0;
    std::unique_ptr<std::istream> stream = fs.openRead(name, &size);
    if (!stream) {
        return nullptr;
    }
    // One read call takes a signed count; a size beyond it cannot be a real file.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max())) {
        return nullptr;
    }
    auto data = std::make_unique<std::vector<char>>(size);
    // Returned before the read, since data() of an empty vector may be null.
    if (size == 0) {
        return data;
    }
    const auto wanted = static_cast<std::streamsize>(size);
    stream->read(data->data(), wanted);
    // gcount tells how many bytes arrived: 7 of a reported 10 discard the buffer. Bytes past the
    // reported size are not looked at.
    if (stream->gcount() != wanted) {
        return nullptr;
    }
    return data;
}
