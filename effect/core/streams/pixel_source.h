#pragma once
// The Source type of the pixel stream: a stage of a pixmap pipeline that receives a pixel buffer
// and returns the buffer to use next (the same one or another).

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class PixelSource : public SourceImpl<StreamType_pixel, SinkImpl<StreamType_pixel, PixelSource>> {
public:
    struct PixelBuffer;

    virtual std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) = 0;
};

// The record the pixel stream passes around by shared pointer; it owns both planes.
struct PixelSource::PixelBuffer {
    std::unique_ptr<float[]> color;     // width × height × 4 floats, RGBA per pixel
    std::unique_ptr<float[]> auxiliary; // width × height floats, or null
    std::int32_t width = 0;
    std::int32_t height = 0;
};

} // namespace Kyed::Effect
