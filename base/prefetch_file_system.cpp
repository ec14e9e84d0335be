#include "base/prefetch_file_system.h"

#include "base/file_system.h"
#include "base/memory_stream.h"

#include <utility>

namespace Kyar {

void PrefetchFileSystem::setEnabled(int enabled) {
    enabled_.store(enabled);
}

std::unique_ptr<std::istream> PrefetchFileSystem::openRead(const char* name, std::size_t* sizeOut) {
    if (Kyen::isEmptyName(name)) {
        return nullptr;
    }
    std::shared_ptr<const std::vector<char>> cached;
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        auto entry = cache_.find(name);
        if (entry != cache_.end()) {
            cached = entry->second.data;
        }
    }
    if (!cached) {
        return DirectFileSystem::openRead(name, sizeOut);
    }
    if (sizeOut) {
        *sizeOut = cached->size();
    }
    // The stream shares the bytes, so it stays valid even if this object goes first.
    return openSharedMemoryStream(std::move(cached));
}

std::int64_t PrefetchFileSystem::modifiedTime(const char* name) {
    if (Kyen::isEmptyName(name)) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        auto entry = cache_.find(name);
        if (entry != cache_.end()) {
            return entry->second.modifiedTime;
        }
    }
    return DirectFileSystem::modifiedTime(name);
}

void PrefetchFileSystem::prefetch(const char* name) {
    if (enabled_.load() == 0 || Kyen::isEmptyName(name)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        if (cache_.count(name) != 0) {
            return;
        }
    }
    // The file is read without holding the lock, so readers of other names are not held up.
    const std::int64_t time = DirectFileSystem::modifiedTime(name);
    Kyen::DirectFileSystem host;
    std::unique_ptr<std::vector<char>> data = readFile(name, host);
    if (!data) {
        return;
    }
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // A concurrent prefetch of the same name may have come first; its entry stays.
    cache_.emplace(name, CachedFile{time, std::move(data)});
}

} // namespace Kyar
