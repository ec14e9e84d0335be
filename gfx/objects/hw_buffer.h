#pragma once
// Ky::HwBuffer: a GL buffer object (vertex, index or pixel data) that can be filled and mapped, and
// Ky::BufferMapping, which keeps one mapping of a buffer open for a scope.
//
// Every operation takes one of two paths, chosen on each call: with GL_EXT_direct_state_access the
// named-buffer functions, which change no binding; without it the buffer is bound to its target
// through glStateCache, the plain call is made and the previous binding is restored (also when
// the call throws). Main thread only, with the context current.

#include "base/block_pool.h"

#include <cstdint>
#include <memory>

namespace Ky {

class HwBuffer : public Kyen::PooledObject {
public:
    // glGenBuffers; an empty pointer when GL gives no name. No data store is made yet.
    static std::shared_ptr<HwBuffer> create(std::uint32_t target);
    // create, then setData on a non-empty result.
    static std::shared_ptr<HwBuffer> createWithData(std::uint32_t target, std::uint64_t size,
                                                    const void* data, std::uint32_t usage);

    // Deletes the GL buffer and clears every cached binding of its name.
    ~HwBuffer();
    HwBuffer(const HwBuffer&) = delete;
    HwBuffer& operator=(const HwBuffer&) = delete;

    // The target given at creation (GL_ARRAY_BUFFER, GL_PIXEL_UNPACK_BUFFER, ...).
    std::uint32_t target() const { return target_; }
    // The GL name; never 0 in a live object.
    std::uint32_t id() const { return id_; }
    // Size in bytes and usage hint of the last setData or orphan (0 after creation).
    std::uint64_t size() const { return size_; }
    std::uint32_t usage() const { return usage_; }

    // (Re)allocates the data store, copying size bytes from data when it is not null.
    void setData(std::uint64_t size, const void* data, std::uint32_t usage);
    void setSubData(std::uint64_t offset, std::uint64_t size, const void* data);
    // A fresh store of the recorded size and usage, so that GL need not wait for pending use.
    void orphan();

    // Maps the whole store; access is GL_READ_ONLY, GL_WRITE_ONLY or GL_READ_WRITE. Null on failure.
    void* map(std::uint32_t access);
    // Maps length bytes from offset; flags are GL_MAP_*_BIT values. Without
    // GL_ARB_map_buffer_range only the whole recorded size can be mapped (else null); an
    // invalidate bit then orphans the store first.
    void* mapRange(std::uint64_t offset, std::uint64_t length, std::uint32_t flags);
    // mapRange(offset, size() - offset, flags).
    void* mapFrom(std::uint64_t offset, std::uint32_t flags);
    void unmap();

private:
    HwBuffer(std::uint32_t target, std::uint32_t id) : target_(target), id_(id) {}

    std::uint32_t target_;
    std::uint32_t id_;
    std::uint64_t size_ = 0;
    std::uint32_t usage_ = 0;
};

// One open mapping of a buffer for the lifetime of this object: unmapped on destruction or when
// assigned over. A mapping that failed holds a null address and unmaps nothing. Only one mapping
// of a buffer may be open at a time (GL's rule).
class BufferMapping {
public:
    BufferMapping() = default;
    // map(access).
    BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint32_t access);
    // mapRange(offset, length, flags).
    BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint64_t offset, std::uint64_t length,
                  std::uint32_t flags);
    // mapFrom(offset, flags).
    BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint64_t offset, std::uint32_t flags);
    ~BufferMapping();

    BufferMapping(BufferMapping&& other) noexcept;
    BufferMapping& operator=(BufferMapping&& other) noexcept;
    BufferMapping(const BufferMapping&) = delete;
    BufferMapping& operator=(const BufferMapping&) = delete;

    void* data() const { return data_; }
    const std::shared_ptr<HwBuffer>& buffer() const { return buffer_; }

private:
    void release() noexcept;

    std::shared_ptr<HwBuffer> buffer_;
    void* data_ = nullptr;
};

} // namespace Ky
