#pragma once
// Ky::AnimSequence: an animation over a numbered series of image files (frame0001.png ...
// frame0240.png), named by its first and last file. Frames decode through the process-wide file
// system into one Image, or alternately into two when double-buffered.

#include "gfx/animation.h"
#include "gfx/image.h"

#include <cstdint>
#include <string>

namespace Ky {

class AnimSequence : public Animation {
public:
    // Empty. doubleBuffer takes effect only when pixel buffer objects are usable.
    explicit AnimSequence(bool doubleBuffer);

    // The frames run from the number in the last digit run of first to that of last, both
    // included. The two runs must start at the same byte and have the same length (at most 9
    // digits), else there are no frames. A first name without digits is one frame, named as it
    // is. What follows the run always comes from first.
    void parsePattern(const std::string& first, const std::string& last);
    // The file name of frame index (wrapped into the count); empty without frames.
    std::string frameFileName(std::int32_t index) const;

    void prepare() override {}
    // Frees both Images.
    void release() override;
    std::int32_t frameCount() const override { return count_ > 0 ? count_ : 0; }
    std::shared_ptr<Texture> frame(std::int32_t index, const TextureParams& params,
                                   std::shared_ptr<Texture> previous) override;

    std::int32_t first() const { return first_; }

private:
    // Rewrites the digit run of name (a copy of the first name) for frame index.
    void writeFrameName(std::string& name, std::int32_t index) const;

    bool doubleBuffer_;
    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    std::string name_;
    std::uint16_t prefixLength_ = 0;
    std::uint16_t digits_ = 0;
    Image image_;
    Image spareImage_;
};

} // namespace Ky
