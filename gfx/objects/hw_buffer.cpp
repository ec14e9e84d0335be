/*
 * Creates GL buffer objects, fills them and maps them into memory. Each operation uses the direct
 * state access function where offered and otherwise binds the buffer to its own target for the one
 * call. setData records size and usage, on which orphan, mapRange and mapFrom rely. BufferMapping
 * ties a mapping to a scope: it shares ownership of the buffer and unmaps it once, in release.
 */
#include "gfx/objects/hw_buffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"
#include "gfx/state/gl_state_savers.h"

#include <optional>
#include <utility>

namespace Ky {

namespace {

bool hasBufferDsa() {
    return hasGlExtension(GlExtension::ExtDirectStateAccess);
}

// GL sizes are signed and as wide as a pointer, so in a 32-bit build the value must stay below 2
// GiB.
GLsizeiptr byteCount(std::uint64_t size) {
    return static_cast<GLsizeiptr>(size);
}

GLintptr byteOffset(std::uint64_t offset) {
    return static_cast<GLintptr>(offset);
}

// The access of a whole-buffer mapping that serves a range request without
// GL_ARB_map_buffer_range.
GLenum accessForRangeFlags(std::uint32_t flags) {
    const bool read = (flags & GL_MAP_READ_BIT) != 0;
    const bool write = (flags & GL_MAP_WRITE_BIT) != 0;
    // Without the read bit the result is GL_WRITE_ONLY whatever else is set; read and write
    // together give GL_READ_WRITE.
    if (!read)
        return GL_WRITE_ONLY;
    return write ? GL_READ_WRITE : GL_READ_ONLY;
}

bool isCachedTarget(std::uint32_t target) {
    switch (target) {
    case GL_ARRAY_BUFFER:
    case GL_ELEMENT_ARRAY_BUFFER:
    case GL_PIXEL_PACK_BUFFER:
    case GL_PIXEL_UNPACK_BUFFER:
        return true;
    default:
        return false;
    }
}

// Binds a buffer for one plain call and restores the previous binding on leaving. The targets
// that glStateCache tracks go through it (BufferBindingGuard); any other target is bound directly
// and left unbound afterwards, since nothing records what was bound there before.
class BufferCallBinding {
public:
    BufferCallBinding(std::uint32_t target, std::uint32_t id) : target_(target) {
        if (isCachedTarget(target))
            cached_.emplace(target, id);
        else
            glBindBuffer(target_, id);
    }
    ~BufferCallBinding() {
        // For a tracked target cached_ is set, and its own destructor restores the binding after
        // this body.
        if (!cached_)
            glBindBuffer(target_, 0);
    }
    BufferCallBinding(const BufferCallBinding&) = delete;
    BufferCallBinding& operator=(const BufferCallBinding&) = delete;

private:
    std::optional<BufferBindingGuard> cached_;
    std::uint32_t target_;
};

} // namespace

std::shared_ptr<HwBuffer> HwBuffer::create(std::uint32_t target) {
    GLuint id = 0;
    glGenBuffers(1, &id);
    if (id == 0)
        return nullptr;
    return std::shared_ptr<HwBuffer>(new HwBuffer(target, id), std::default_delete<HwBuffer>(),
                                     Kyen::PoolAllocator<HwBuffer>());
}

std::shared_ptr<HwBuffer> HwBuffer::createWithData(std::uint32_t target, std::uint64_t size,
                                                   const void* data, std::uint32_t usage) {
    auto buffer = create(target);
    if (buffer)
        buffer->setData(size, data, usage);
    return buffer;
}

HwBuffer::~HwBuffer() {
    // The entry points are gone once the layer has stopped; the context (and the name) with them.
    if (glDeleteBuffers)
        glDeleteBuffers(1, &id_);
    // GL may reuse the deleted name, so no cached binding may go on referring to it.
    glStateCache.forgetBuffer(id_);
}

void HwBuffer::setData(std::uint64_t size, const void* data, std::uint32_t usage) {
    if (hasBufferDsa()) {
        glNamedBufferDataEXT(id_, byteCount(size), data, usage);
    } else {
        BufferCallBinding binding(target_, id_);
        glBufferData(target_, byteCount(size), data, usage);
    }
    // setSubData changes neither value, since it writes into storage that already exists.
    size_ = size;
    usage_ = usage;
}

void HwBuffer::setSubData(std::uint64_t offset, std::uint64_t size, const void* data) {
    if (hasBufferDsa()) {
        glNamedBufferSubDataEXT(id_, byteOffset(offset), byteCount(size), data);
    } else {
        BufferCallBinding binding(target_, id_);
        glBufferSubData(target_, byteOffset(offset), byteCount(size), data);
    }
}

void HwBuffer::orphan() {
    // Null data asks for fresh storage of the same size with undefined contents, so the driver
    // need not wait for draws that still read the old storage.
    setData(size_, nullptr, usage_);
}

void* HwBuffer::map(std::uint32_t access) {
    if (hasBufferDsa())
        return glMapNamedBufferEXT(id_, access);
    // The mapping belongs to the buffer and not to the binding, so the pointer outlives the
    // restored binding.
    BufferCallBinding binding(target_, id_);
    return glMapBuffer(target_, access);
}

void* HwBuffer::mapRange(std::uint64_t offset, std::uint64_t length, std::uint32_t flags) {
    if (hasGlExtension(GlExtension::ArbMapBufferRange)) {
        if (hasBufferDsa())
            return glMapNamedBufferRangeEXT(id_, byteOffset(offset), byteCount(length), flags);
        BufferCallBinding binding(target_, id_);
        return glMapBufferRange(target_, byteOffset(offset), byteCount(length), flags);
    }
    // glMapBuffer can only map everything: with a size of 1024, offset 0 and length 1024 go on,
    // while offset 256 gives null.
    if (offset != 0 || length != size_)
        return nullptr;
    // glMapBuffer has no invalidate flags, so replacing the storage stands in for them; the range
    // is the whole buffer here, which makes both flags equal. It must come before the mapping,
    // because glBufferData unmaps a mapped buffer.
    if (flags & (GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
        orphan();
    return map(accessForRangeFlags(flags));
}

void* HwBuffer::mapFrom(std::uint64_t offset, std::uint32_t flags) {
    // Offset 256 in a buffer of 1024 bytes maps the last 768. The subtraction is unsigned, so
    // offset must not exceed size_.
    return mapRange(offset, size_ - offset, flags);
}

void HwBuffer::unmap() {
    if (hasBufferDsa()) {
        glUnmapNamedBufferEXT(id_);
    } else {
        BufferCallBinding binding(target_, id_);
        glUnmapBuffer(target_);
    }
}

BufferMapping::BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint32_t access)
    : buffer_(std::move(buffer)) {
    // Without a usable buffer data_ stays null, as it does when the mapping fails, and release
    // then unmaps nothing.
    if (buffer_ && buffer_->id() != 0)
        data_ = buffer_->map(access);
}

BufferMapping::BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint64_t offset,
                             std::uint64_t length, std::uint32_t flags)
    : buffer_(std::move(buffer)) {
    if (buffer_ && buffer_->id() != 0)
        data_ = buffer_->mapRange(offset, length, flags);
}

BufferMapping::BufferMapping(std::shared_ptr<HwBuffer> buffer, std::uint64_t offset,
                             std::uint32_t flags)
    : buffer_(std::move(buffer)) {
    if (buffer_ && buffer_->id() != 0)
        data_ = buffer_->mapFrom(offset, flags);
}

BufferMapping::~BufferMapping() {
    release();
}

// The source's data_ becomes null, so its destructor does not unmap what this object now holds.
BufferMapping::BufferMapping(BufferMapping&& other) noexcept
    : buffer_(std::move(other.buffer_)), data_(std::exchange(other.data_, nullptr)) {}

BufferMapping& BufferMapping::operator=(BufferMapping&& other) noexcept {
    if (this != &other) {
        // Ends the mapping held so far before taking the other; the self-check keeps an assignment
        // to itself from unmapping it.
        release();
        buffer_ = std::move(other.buffer_);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

void BufferMapping::release() noexcept {
    // Unmapping comes before buffer_.reset(), which may destroy the buffer. Clearing both members
    // makes a second call harmless.
    if (data_ && buffer_ && buffer_->id() != 0)
        buffer_->unmap();
    data_ = nullptr;
    buffer_.reset();
}

} // namespace Ky
