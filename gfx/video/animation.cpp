/*
 * Wraps playback positions and integer indices into a frame range, and turns an image into a
 * texture, keeping the one passed in while its size matches.
 */
#include "gfx/video/animation.h"

#include "gfx/objects/texture.h"
#include "gfx/pictures/image.h"

#include <cmath>

namespace Ky {

Animation::~Animation() = default;

std::uint32_t Animation::frameIndexAt(double position, double* fraction) const {
    const std::int32_t count = frameCount();
    double part = 0.0;
    double index = 0.0;
    if (count > 0 && std::isfinite(position)) {
        const double scaled = double(count) * position;
        // Floor, not truncation, keeps the fraction non-negative before zero: with 10 frames,
        // position -0.25 scales to -2.5, giving whole -3, fraction 0.5 and, once wrapped, index 7.
        const double whole = std::floor(scaled);
        part = scaled - whole;
        index = std::fmod(whole, double(count));
        if (index < 0.0)
            index += double(count);
        if (!(index >= 0.0 && index < double(count))) // -0 and rounding at the top
            index = 0.0;
    }
    if (fraction != nullptr)
        *fraction = part;
    return std::uint32_t(index);
}

std::int64_t wrapFrameIndex(std::int64_t index, std::int64_t count) {
    // The remainder takes the sign of index: -1 with count 5 gives -1, moved up to 4.
    const std::int64_t wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

std::shared_ptr<Texture> showImage(const Image& image, const TextureParams& params,
                                   std::shared_ptr<Texture> previous) {
    if (previous && previous->width() == std::int32_t(image.width()) &&
        previous->height() == std::int32_t(image.height())) {
        // Overwrites the shared texture, so its other holders see the new image too; params go
        // unused here.
        previous->uploadImage(image);
        return previous;
    }
    return Texture::fromDesc(TextureDesc::fromImage2d(image, params, 0));
}

} // namespace Ky
