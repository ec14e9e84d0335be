#pragma once
// The frame that a texture node of an animation shows: the frame its position selects, fetched
// again only when the index changes, each fetch refilling the texture held so far. Main thread
// only.

#include <cstdint>
#include <memory>

namespace Ky {
class Animation;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class HeldFrame {
public:
    // The texture of the frame at position (srgb: created with the sRGB flag); empty while no
    // frame could be had.
    std::shared_ptr<Ky::Texture> show(Ky::Animation& animation, double position, bool srgb);
    // Forgets the texture, so that the next show fetches.
    void drop() { texture_.reset(); }

    const std::shared_ptr<Ky::Texture>& texture() const { return texture_; }

private:
    std::shared_ptr<Ky::Texture> texture_;
    std::int32_t index_ = 0; // meaningful while texture_ is set
};

} // namespace Kyed::Effect
