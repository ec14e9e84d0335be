#pragma once
// The off-screen target of the pixelate node: a colour texture the size of the viewport with
// nearest sampling, drawn into through a frame buffer that may be multisampled (then resolved
// into the texture by a second frame buffer) and may carry depth and stencil buffers.

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

struct CaptureTarget {
    std::shared_ptr<Ky::Texture> texture;
    std::shared_ptr<Ky::FrameBuffer> capture;
    // Only when the capture is multisampled.
    std::shared_ptr<Ky::FrameBuffer> resolve;
};

struct CaptureRequest {
    std::uint32_t format; // the internal format asked for, before the choice for the context
    std::int32_t samples; // 0 single-sampled; lowered until the driver gives it exactly
    bool depth;
    bool stencil;
    std::int32_t width;
    std::int32_t height;
};

// The target for the request, its format chosen for the context. An empty target for a zero or
// negative size. When the frame buffer is not complete (a texture or buffer GL refused counts as
// such), a luminance format is tried once more as its colour counterpart; otherwise
// std::runtime_error "fbo: " and the status text.
CaptureTarget createCaptureTarget(const CaptureRequest& request);

} // namespace Kyed::Effect
