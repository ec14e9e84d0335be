#pragma once

#include "base/direct_file_system.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kyar {

// The host's files with an in-memory cache filled by prefetch hints. The cache starts switched
// off, and while it is off the class behaves exactly like DirectFileSystem.
//
// A cached file is served from memory together with the time the host reported when it was
// cached; later changes of the host file are not seen. The cache is guarded by a mutex, so a
// prefetch may run while other threads open or stat files.
class PrefetchFileSystem : public Kyen::DirectFileSystem {
public:
    PrefetchFileSystem() = default;

    // Switches the cache on (non-zero) or off (0). Files already cached stay cached.
    void setEnabled(int enabled);

    // A stream over the cached bytes for a cached name, else the host file.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;
    // The time stored with a cached name, else the host's time.
    std::int64_t modifiedTime(const char* name) override;
    // With the cache on, reads a host file that is not cached yet into memory. A file that cannot
    // be opened or read to its end is not cached.
    void prefetch(const char* name) override;

private:
    struct CachedFile {
        std::int64_t modifiedTime;
        std::shared_ptr<const std::vector<char>> data;
    };

    std::atomic<int> enabled_{0};
    std::mutex cacheMutex_;
    std::unordered_map<std::string, CachedFile> cache_;
};

} // namespace Kyar
