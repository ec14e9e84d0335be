#include "effect/nodes/texture/held_frame.h"

#include "effect/nodes/texture/frame_texture_params.h"
#include "gfx/animation.h"

#include <utility>

namespace Kyed::Effect {

std::shared_ptr<Ky::Texture> HeldFrame::show(Ky::Animation& animation, double position, bool srgb) {
    const auto index = std::int32_t(animation.frameIndexAt(position, nullptr));
    if (!texture_ || index != index_) {
        texture_ = animation.frame(index, frameTextureParams(srgb), std::move(texture_));
        index_ = index;
    }
    return texture_;
}

} // namespace Kyed::Effect
