#include "base/global_file_system.h"

#include "base/direct_file_system.h"

#include <mutex>
#include <utility>

namespace Kyen {

namespace {

struct GlobalSlot {
    std::mutex mutex;
    std::shared_ptr<FileSystem> fileSystem;
};

GlobalSlot& globalSlot() {
    static GlobalSlot slot;
    return slot;
}

} // namespace

std::shared_ptr<FileSystem> globalFileSystem() {
    GlobalSlot& slot = globalSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.fileSystem) {
        slot.fileSystem = std::make_shared<DirectFileSystem>();
    }
    return slot.fileSystem;
}

void setGlobalFileSystem(std::shared_ptr<FileSystem> fileSystem) {
    if (!fileSystem) {
        fileSystem = std::make_shared<DirectFileSystem>();
    }
    GlobalSlot& slot = globalSlot();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.fileSystem.swap(fileSystem);
    }
    // The previous file system, if this was its last reference, is destroyed here, outside the
    // lock, so its destructor may itself use the process-wide file system.
}

} // namespace Kyen
