/*
 * Serves reads at absolute offsets from memory by copying, while an optional owner keeps the bytes
 * alive.
 */
#include "base/archive_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Kyar {

namespace {

class MemoryBytes : public ArchiveBytes {
public:
    // Null data counts as size 0, so every read then returns 0.
    MemoryBytes(const char* data, std::size_t size, std::shared_ptr<const void> owner)
        : owner_(std::move(owner)), data_(data), size_(data != nullptr ? size : 0) {}

    std::size_t readAt(std::uint64_t offset, char* destination, std::size_t count) override {
        // Tested first so that the subtraction below cannot wrap: with 10 bytes, offset 7 and
        // count 8, 3 are copied.
        if (offset >= size_) {
            return 0;
        }
        const std::size_t copied =
            std::min<std::uint64_t>(count, size_ - static_cast<std::size_t>(offset));
        std::memcpy(destination, data_ + offset, copied);
        return copied;
    }

private:
    std::shared_ptr<const void> owner_;
    const char* data_;
    std::size_t size_;
};

} // namespace

std::unique_ptr<ArchiveBytes> archiveMemoryBytes(const char* data, std::size_t size,
                                                 std::shared_ptr<const void> owner) {
    return std::make_unique<MemoryBytes>(data, size, std::move(owner));
}

} // namespace Kyar
