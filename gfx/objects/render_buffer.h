#pragma once
// Ky::RenderBuffer: a GL render buffer of one internal format and size, multisampled when asked
// and GL_EXT_framebuffer_multisample allows. Main thread only, with the context current.

#include "base/block_pool.h"

#include <cstdint>
#include <memory>

namespace Ky {

class RenderBuffer : public Kyen::PooledObject {
public:
    struct Size {
        std::int32_t width;
        std::int32_t height;
    };

    // Allocates the storage (with direct state access, else with the render buffer bound
    // directly, since the state cache does not track that binding, and 0 bound again). With
    // samples > 0 and GL_EXT_framebuffer_multisample the storage is multisampled and samples()
    // is what GL reports, which may differ from the request; otherwise it is single-sampled and
    // samples() is 0. An empty pointer when GL gives no name.
    static std::shared_ptr<RenderBuffer> create(std::uint32_t internalFormat, Size size,
                                                std::int32_t samples);
    static std::shared_ptr<RenderBuffer> create(std::uint32_t internalFormat, std::int32_t width,
                                                std::int32_t height, std::int32_t samples) {
        return create(internalFormat, Size{width, height}, samples);
    }

    // Deletes the GL render buffer.
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    std::uint32_t id() const { return id_; }
    std::uint32_t internalFormat() const { return internalFormat_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The sample count GL reports for a multisampled buffer; 0 for a single-sampled one.
    std::int32_t samples() const { return samples_; }

private:
    RenderBuffer(std::uint32_t id, std::uint32_t internalFormat, std::int32_t width,
                 std::int32_t height, std::int32_t samples)
        : id_(id), internalFormat_(internalFormat), width_(width), height_(height),
          samples_(samples) {}

    std::uint32_t id_;
    std::uint32_t internalFormat_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t samples_;
};

} // namespace Ky
