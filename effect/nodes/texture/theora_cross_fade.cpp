#include "effect/nodes/texture/theora_cross_fade.h"

#include "effect/nodes/texture/cross_fade_bytes.h"
#include "effect/nodes/texture/frame_selection.h"
#include "effect/nodes/texture/frame_texture_params.h"
#include "gfx/objects/texture.h"
#include "gfx/video/anim_theora.h"
#include "gfx/video/animation.h"

#include <utility>

namespace Kyed::Effect {

void TheoraCrossFade::release() {
    // The frames' memory stays for the next activation, so that showing the video again
    // allocates nothing; only what they hold is forgotten.
    indexA_ = -1;
    indexB_ = -1;
    texture_.reset();
    textureWeight_ = -1;
}

std::int32_t TheoraCrossFade::fetch(Ky::AnimTheora& video, std::int32_t index, Ky::Image& image) {
    if (!video.decodeFrameInto(index, image))
        return -1;
    textureWeight_ = -1;
    return index;
}

void TheoraCrossFade::holdFrames(Ky::AnimTheora& video, std::int32_t f, std::int32_t next) {
    // An index of -1 never matches: only held frames are swapped or kept.
    if (f == indexB_ || next == indexA_) {
        frameA_.swap(frameB_);
        std::swap(indexA_, indexB_);
        textureWeight_ = -1;
    }
    if (indexA_ != f)
        indexA_ = fetch(video, f, frameA_);
    if (indexB_ != next)
        indexB_ = fetch(video, next, frameB_);
}

const std::shared_ptr<Ky::Texture>& TheoraCrossFade::picture(Ky::AnimTheora& video,
                                                            double position) {
    static const std::shared_ptr<Ky::Texture> none;
    const std::int32_t count = video.frameCount();
    if (count <= 0)
        return none;
    const FrameSelection selected = selectFrame(count, position);
    const std::int32_t f = selected.index;
    // An unchanged index needs no fetch, but only while both frames are held: a frame that
    // failed is asked for again.
    if (f != indexA_ || indexB_ < 0) {
        const auto next = std::int32_t(std::uint32_t(f + 1) % std::uint32_t(count));
        holdFrames(video, f, next);
    }
    if (indexA_ < 0 || indexB_ < 0 || frameA_.width() != frameB_.width() ||
        frameA_.height() != frameB_.height())
        return none;
    const std::int32_t weight = crossFadeWeight(selected.blend);
    if (weight == textureWeight_ && texture_)
        return texture_;
    const Ky::Image* shown = &frameA_;
    if (weight != 0) {
        std::uint8_t* out = mixed_.allocate(frameA_.channels(), frameA_.width(), frameA_.height());
        if (out == nullptr)
            return none;
        crossFadeBytes(frameA_.pixels().data(), frameB_.pixels().data(), frameA_.byteSize(),
                       weight, out);
        mixed_.unmap(false);
        shown = &mixed_;
    }
    texture_ = Ky::showImage(*shown, frameTextureParams(false), std::move(texture_));
    textureWeight_ = weight;
    return texture_;
}

} // namespace Kyed::Effect
