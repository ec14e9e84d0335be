/*
 * Turns a position into a frame index and keeps the last texture with its index; the srgb flag
 * counts only when a fetch happens.
 */
#include "effect/nodes/texture/held_frame.h"

#include "effect/nodes/texture/frame_selection.h"
#include "effect/nodes/texture/frame_texture_params.h"
#include "gfx/video/animation.h"

#include <utility>

namespace Kyed::Effect {

std::shared_ptr<Ky::Texture> HeldFrame::show(Ky::Animation& animation, double position, bool srgb) {
    const std::int32_t index = selectFrame(animation.frameCount(), position).index;
    if (!texture_ || index != index_) {
        // The held texture is given up to the fetch. An empty result stays in texture_, so the
        // next show fetches again even for the same index.
        texture_ = animation.frame(index, frameTextureParams(srgb), std::move(texture_));
        index_ = index;
    }
    return texture_;
}

} // namespace Kyed::Effect
