#pragma once
// Ky::Animation: a source of video frames shown as 2D textures. A caller asks for frame i and
// hands in the texture it showed last; the animation decodes the frame and, when the size allows,
// uploads it into that same texture, so a playing animation keeps one GL texture. Main thread only.

#include <cstdint>
#include <memory>

namespace Ky {

class Image;
class Texture;
struct TextureParams;

class Animation {
public:
    virtual ~Animation();

    // Get ready to deliver frames (open decoders).
    virtual void prepare() = 0;
    // Free decoders and frame memory; the frame count stays known.
    virtual void release() = 0;
    virtual std::int32_t frameCount() const = 0;
    // The texture showing frame index (wrapped into the frame count); previous when the frame
    // cannot be had. Never throws for missing data.
    virtual std::shared_ptr<Texture> frame(std::int32_t index, const TextureParams& params,
                                           std::shared_ptr<Texture> previous) = 0;

    // The frame at position (1.0 is one pass over all frames) and, in fraction, how far the
    // position lies past it towards the next one. Any finite position wraps into [0, count); no
    // frames, NaN or an infinite position give 0 with fraction 0.
    std::uint32_t frameIndexAt(double position, double* fraction) const;
};

// index wrapped into [0, count); count must be above 0.
std::int64_t wrapFrameIndex(std::int64_t index, std::int64_t count);

// image shown as a texture: uploaded into previous when that has the image's width and height,
// else a new 2D texture made from it with params and the internal format its channels choose.
std::shared_ptr<Texture> showImage(const Image& image, const TextureParams& params,
                                   std::shared_ptr<Texture> previous);

} // namespace Ky
