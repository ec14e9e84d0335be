#include "effect/nodes/texture/theora_cross_fade.h"

#include "effect/nodes/texture/cross_fade_bytes.h"
#include "effect/nodes/texture/frame_selection.h"
#include "effect/nodes/texture/frame_texture_params.h"
#include "gfx/anim_theora.h"
#include "gfx/animation.h"
#include "gfx/texture.h"

#include <utility>

namespace Kyed::Effect {

namespace {

bool held(const Ky::Image& frame) {
    return frame.isValid();
}

} // namespace

void TheoraCrossFade::release() {
    frameA_.reset(false);
    frameB_.reset(false);
    mixed_.reset(false);
    indexA_ = -1;
    indexB_ = -1;
    texture_.reset();
    textureWeight_ = -1;
}

void TheoraCrossFade::fetch(Ky::AnimTheora& video, std::int32_t index, Ky::Image& image) {
    if (video.decodeFrameInto(index, image))
        textureWeight_ = -1;
}

void TheoraCrossFade::holdFrames(Ky::AnimTheora& video, std::int32_t f, std::int32_t next) {
    if ((f == indexB_ && held(frameB_)) || (next == indexA_ && held(frameA_))) {
        frameA_.swap(frameB_);
        std::swap(indexA_, indexB_);
        textureWeight_ = -1;
    }
    if (indexA_ != f || !held(frameA_)) {
        fetch(video, f, frameA_);
        indexA_ = f;
    }
    if (indexB_ != next || !held(frameB_)) {
        fetch(video, next, frameB_);
        indexB_ = next;
    }
}

const std::shared_ptr<Ky::Texture>& TheoraCrossFade::picture(Ky::AnimTheora& video,
                                                            double position) {
    static const std::shared_ptr<Ky::Texture> none;
    const std::int32_t count = video.frameCount();
    if (count <= 0)
        return none;
    const FrameSelection selected = selectFrame(count, position);
    const std::int32_t f = selected.index;
    // An unchanged index needs no fetch, but only while both frames are held: a frame B that
    // failed is asked for again.
    if (f != indexA_ || !held(frameA_) || !held(frameB_)) {
        const auto next = std::int32_t(std::uint32_t(f + 1) % std::uint32_t(count));
        holdFrames(video, f, next);
    }
    if (!held(frameA_) || !held(frameB_) || frameA_.width() != frameB_.width() ||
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
