/*
 * Manages the storage of an image, which is either a byte vector or a pixel-unpack buffer, and the
 * pointer through which it is written. allocate sets the dimensions, picks the storage and makes
 * data_ non-null; unmap ends the writing but keeps the storage, so a later allocate of the same
 * size only has to make it writable again. The functions at the end derive the GL formats of an
 * upload from the channel count and the bgr flag.
 */
#include "gfx/pictures/image.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/hw_buffer.h"

#include <new>
#include <utility>

namespace Ky {

Image::~Image() {
    releaseBuffer();
}

void Image::reset(bool allowBufferObject) {
    // The constructor calls reset before the plain fields have values. This is sound because
    // releaseBuffer looks at data_ only when buffer_ is set.
    releaseBuffer();
    // Swapping with an empty vector gives the memory back, which clear() would not.
    PixelBytes().swap(pixels_);
    channels_ = 0;
    width_ = 0;
    height_ = 0;
    data_ = nullptr;
    allowBufferObject_ = allowBufferObject;
    bgr_ = false;
    keepMapped_ = false;
    storageLocked_ = false;
    refusedLockedAllocation_ = false;
}

bool Image::hasStorage() const {
    return (buffer_ && buffer_->id() != 0) || !pixels_.empty();
}

bool Image::isValid() const {
    return hasStorage() && channels_ != 0 && width_ != 0 && height_ != 0;
}

void Image::releaseBuffer() {
    if (buffer_) {
        if (data_ != nullptr) {
            buffer_->unmap();
            data_ = nullptr;
        }
        buffer_.reset();
    }
}

// Ordinary memory of size bytes (bytes already there stay, new ones are zero); null when the
// memory cannot be had, leaving the image without storage.
std::uint8_t* Image::useMemory(std::size_t size) {
    try {
        pixels_.resize(size);
    } catch (const std::bad_alloc&) {
        PixelBytes().swap(pixels_);
        channels_ = 0;
        width_ = 0;
        height_ = 0;
        data_ = nullptr;
        return nullptr;
    }
    // Fetched anew because resize may have moved the bytes.
    data_ = pixels_.data();
    return data_;
}

std::uint32_t Image::sideLimit() {
    const std::uint32_t textures = glLimits().maxTextureSize;
    // A texture limit of 0 counts as none: 0 gives 16384, 8192 gives 8192, 32768 gives 16384.
    return textures != 0 && textures < maxSide ? textures : maxSide;
}

std::uint8_t* Image::allocate(unsigned channels, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t limit = sideLimit();
    // These bounds also cap byteSize at 4 x 16384 x 16384 = 1073741824, which fits a 32-bit
    // size_t.
    if (channels == 0 || channels > 4 || width == 0 || width > limit || height == 0 ||
        height > limit)
        return nullptr;
    const bool sameSize =
        hasStorage() && channels == channels_ && width == width_ && height == height_;
    if (storageLocked_ && !sameSize) {
        refusedLockedAllocation_ = true;
        return nullptr;
    }
    if (!sameSize) {
        // The old pointer must go before the storage is respecified or resized, and a mapped
        // buffer must be unmapped first.
        if (data_ != nullptr) {
            if (buffer_ && buffer_->id() != 0)
                buffer_->unmap();
            data_ = nullptr;
        }
        channels_ = static_cast<std::uint8_t>(channels);
        width_ = width;
        height_ = height;
        const std::size_t size = byteSize();
        if (allowBufferObject_ && hasPixelBufferObjects()) {
            PixelBytes().swap(pixels_);
            if (!buffer_ || buffer_->id() == 0)
                buffer_ = HwBuffer::create(GL_PIXEL_UNPACK_BUFFER);
            // Only sizes the buffer; data_ stays null, so the mapping further down follows.
            if (buffer_)
                buffer_->setData(size, nullptr, GL_STREAM_DRAW);
            else
                return useMemory(size); // no buffer object to be had: ordinary memory
        } else {
            buffer_.reset();
            if (!useMemory(size))
                return nullptr;
        }
    }
    // Set when an image of the same size is still writable, or when useMemory has just supplied
    // the bytes.
    if (data_ != nullptr)
        return data_;
    if (buffer_ && buffer_->id() != 0) {
        // Invalidating lets GL discard the old contents, so the caller must write every pixel.
        void* mapped = buffer_->mapFrom(0, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapped != nullptr) {
            data_ = static_cast<std::uint8_t*>(mapped);
            return data_;
        }
        buffer_.reset(); // the mapping failed: fall back to ordinary memory
        return useMemory(byteSize());
    }
    // Ordinary memory of the same size after an unmap: the pointer returns and the old bytes are
    // intact.
    if (!pixels_.empty())
        data_ = pixels_.data();
    return data_;
}

bool Image::unmap(bool force) {
    if (data_ == nullptr || (keepMapped_ && !force))
        return false;
    if (buffer_ && buffer_->id() != 0)
        buffer_->unmap();
    // For ordinary memory this is the whole effect; the bytes stay readable through pixels().
    data_ = nullptr;
    return true;
}

void Image::swap(Image& other) noexcept {
    std::swap(channels_, other.channels_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(allowBufferObject_, other.allowBufferObject_);
    std::swap(bgr_, other.bgr_);
    std::swap(keepMapped_, other.keepMapped_);
    std::swap(storageLocked_, other.storageLocked_);
    std::swap(refusedLockedAllocation_, other.refusedLockedAllocation_);
    // Swapping vectors moves no elements, so each data_ stays valid once it follows its storage.
    pixels_.swap(other.pixels_);
    buffer_.swap(other.buffer_);
    std::swap(data_, other.data_);
}

void Image::setAllowBufferObject(bool on) {
    // Turning it on leaves present storage alone; allocate consults the flag only when the size
    // changes.
    allowBufferObject_ = on;
    if (!on)
        releaseBuffer();
}

TransferFormat transferFormat(const Image& image) {
    switch (image.channels()) {
    case 1:
        return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case 2:
        return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    case 3:
        return {GL_RGB, GL_UNSIGNED_BYTE};
    default:
        if (image.bgr())
            return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

std::uint32_t defaultInternalFormat(const Image& image) {
    switch (image.channels()) {
    case 1:
        return GL_LUMINANCE8;
    case 2:
        return GL_LUMINANCE8_ALPHA8;
    case 4:
        return GL_RGBA8;
    // Takes 3 channels, and also the 0 of an image never allocated.
    default:
        return GL_RGB8;
    }
}

} // namespace Ky
