#pragma once
// Ky::Image: one decoded picture of 8-bit channels, held either in ordinary memory or in a GL
// pixel-unpack buffer object mapped for writing. Decoders write the pixels straight into that
// storage; textures are then made or updated from it.
//
// Rows are tightly packed (width x channels bytes). Channels within a pixel are grey, grey-alpha,
// R-G-B, R-G-B-A, or B-G-R-A when bgr() is set (only ever on 4-channel images). Which stored row is
// the top of the picture is the decoder's flip option.
//
// An image reaches GL only through its buffer object: allocate() when it must create, size or
// map one, unmap() when it really unmaps, setAllowBufferObject(false) and the destructor while a
// buffer exists. An image in ordinary memory may be used on any thread. An image prepared on the
// main thread for decoding elsewhere is allocated and mapped there, with keepMapped and
// storageLocked set, so that the decoder neither unmaps nor reallocates it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kyen {
class FileSystem;
}

namespace Ky {

class HwBuffer;

// The bytes of an image held in ordinary memory.
using PixelBytes = std::vector<std::uint8_t>;

// What an image file's header tells. Valid when all three are non-zero; every failure yields all
// zero. Sides above 65535 are reported modulo 65536.
struct ImageInfo {
    std::uint8_t channels = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    bool isValid() const { return channels != 0 && width != 0 && height != 0; }
};

class Image {
public:
    // The largest side an image may have.
    static constexpr std::uint32_t maxSide = 16384;
    // The largest side allocate accepts: maxSide, or the context's largest texture side when that
    // is smaller (a picture no texture can hold is refused before it is decoded).
    static std::uint32_t sideLimit();

    explicit Image(bool allowBufferObject = false) { reset(allowBufferObject); }
    // Unmaps a mapped buffer object, then releases the storage (GL calls when a buffer exists).
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Every field zero or empty; allowBufferObject as given, bgr, keepMapped and storageLocked off.
    void reset(bool allowBufferObject);

    // Storage for channels x width x height bytes, and the writable first byte; null (image
    // unchanged) for channels outside 1-4 or a side of 0 or above sideLimit(). Storage of the same
    // size is reused (a still-mapped image of the same size costs no GL call at all). With buffer
    // objects allowed and usable the storage is a pixel-unpack buffer (GL_STREAM_DRAW), mapped for
    // writing with the whole buffer invalidated; a buffer that cannot be made or mapped falls back
    // to ordinary memory. With storageLocked set, any other size than the present one is refused.
    std::uint8_t* allocate(unsigned channels, std::uint32_t width, std::uint32_t height);
    std::uint8_t* allocate(const ImageInfo& info) {
        return allocate(info.channels, info.width, info.height);
    }

    // False when nothing is writable, or when keepMapped is set and force is not. Otherwise
    // unmaps a buffer object, clears data() and returns true.
    bool unmap(bool force);

    // Storage present and channels, width and height all non-zero.
    bool isValid() const;

    // Exchanges the dimensions, flags, storage and data pointer.
    void swap(Image& other) noexcept;

    // Turning buffer objects off unmaps and releases a buffer (the image then has no storage).
    void setAllowBufferObject(bool on);
    void setBgr(bool on) { bgr_ = on; }
    void setKeepMapped(bool on) { keepMapped_ = on; }
    // While set, allocate refuses every size but the present one, so a decoder can never
    // respecify (or unmap) a buffer prepared on another thread. A refusal sets
    // refusedLockedAllocation().
    void setStorageLocked(bool on) {
        storageLocked_ = on;
        refusedLockedAllocation_ = false;
    }

    // Decode a PNG or JPEG file: by its extension first, else (or after a failure) by its
    // signature. mirror reverses each row, flip stores the rows bottom-up, bgr makes colour images
    // 4-channel B-G-R-A. On failure, error (when given) receives the decoder's text of it.
    bool load(const char* name, Kyen::FileSystem& fileSystem, bool mirror, bool flip, bool bgr,
              std::string* error = nullptr);
    // The same from bytes in memory, by signature alone.
    bool loadMemory(const void* data, std::size_t size, bool mirror, bool flip, bool bgr,
                    std::string* error = nullptr);
    // The header of a file or of bytes, with the channel count the same bgr option decodes to.
    static ImageInfo readInfo(const char* name, Kyen::FileSystem& fileSystem, bool bgr);
    static ImageInfo readInfoMemory(const void* data, std::size_t size, bool bgr);

    unsigned channels() const { return channels_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t byteSize() const { return std::size_t(channels_) * width_ * height_; }
    const PixelBytes& pixels() const { return pixels_; }
    const std::shared_ptr<HwBuffer>& buffer() const { return buffer_; }
    std::uint8_t* data() const { return data_; }
    bool allowBufferObject() const { return allowBufferObject_; }
    bool bgr() const { return bgr_; }
    bool keepMapped() const { return keepMapped_; }
    bool storageLocked() const { return storageLocked_; }
    bool refusedLockedAllocation() const { return refusedLockedAllocation_; }

private:
    bool hasStorage() const;
    void releaseBuffer();
    std::uint8_t* useMemory(std::size_t size);

    std::uint8_t channels_;
    std::uint32_t width_;
    std::uint32_t height_;
    PixelBytes pixels_;
    std::shared_ptr<HwBuffer> buffer_;
    std::uint8_t* data_;
    bool allowBufferObject_;
    bool bgr_;
    bool keepMapped_;
    bool storageLocked_;
    bool refusedLockedAllocation_;
};

// Gives a picture's failure to the log as "<name>: <text>" (text: the decoder's, see Image::load);
// nothing for a null or empty name, which names no picture.
void logPictureFailure(const char* name, const std::string& text);

// image.load, with a failure given to the log (logPictureFailure). For loaders that are asked
// once, not in every frame: a caller that may ask again remembers the failure itself.
bool loadPictureOrLog(Image& image, const char* name, Kyen::FileSystem& fileSystem, bool mirror,
                      bool flip, bool bgr);

// The pixel format and type of an upload from an image: GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB,
// GL_RGBA with GL_UNSIGNED_BYTE by channels, or GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV for a
// bgr image.
struct TransferFormat {
    std::uint32_t format;
    std::uint32_t type;
};
TransferFormat transferFormat(const Image& image);

// The internal format chosen for an image when the caller asks for 0: by channels GL_LUMINANCE8,
// GL_LUMINANCE8_ALPHA8, GL_RGBA8, else GL_RGB8.
std::uint32_t defaultInternalFormat(const Image& image);

} // namespace Ky
