#pragma once
// TheoraCrossFade: the blended video node's picture, frame B over frame A of a Theora video
// mixed on the CPU. Each frame is converted to R'G'B' (or linear RGB, as the video is set) once,
// when it is decoded, and kept in ordinary memory; the picture is the two mixed byte by byte
// (crossFadeBytes) and uploaded into one texture. A software rasteriser spends far more on sampling two textures and converting
// Y'CbCr in every pixel than this costs, and the picture can then be copied into place
// (BlendedSequenceDrawer::drawPicture). Like the sequence drawer it keeps the two frames it used
// last and swaps them when the position moves by one frame, so stepping decodes one frame; an
// unchanged pair and factor is neither mixed nor uploaded again. Main thread only.

#include "gfx/pictures/image.h"

#include <cstdint>
#include <memory>

namespace Ky {
class AnimTheora;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class TheoraCrossFade {
public:
    // The picture at position: the frame it selects mixed into the next by the fraction past
    // it, fetching the frames it does not hold (the video must give RGB frames, not Y'CbCr).
    // Empty while either frame is not held: a frame that cannot be decoded is not shown, as in
    // the sequence drawer, and is asked for again at the next picture.
    const std::shared_ptr<Ky::Texture>& picture(Ky::AnimTheora& video, double position);
    // Forgets the frames (keeping their memory) and drops the picture's texture.
    void release();

    // The texture of the picture given last.
    const std::shared_ptr<Ky::Texture>& texture() const { return texture_; }
    std::int32_t indexA() const { return indexA_; }
    std::int32_t indexB() const { return indexB_; }

private:
    // Fetches frames f and next into A and B, reusing and swapping the held ones.
    void holdFrames(Ky::AnimTheora& video, std::int32_t f, std::int32_t next);
    // Decodes frame index into image, forgetting the picture's contents, and gives index; -1
    // (not held) when that fails (a video remembers its failed frames: asking again costs no
    // decoding).
    std::int32_t fetch(Ky::AnimTheora& video, std::int32_t index, Ky::Image& image);

    Ky::Image frameA_;
    Ky::Image frameB_;
    Ky::Image mixed_;
    std::int32_t indexA_ = -1; // of the frame held in frameA_; -1: none
    std::int32_t indexB_ = -1;
    std::shared_ptr<Ky::Texture> texture_;
    std::int32_t textureWeight_ = -1; // of the mix the texture holds; -1: none
};

} // namespace Kyed::Effect
