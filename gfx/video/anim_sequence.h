#pragma once
// Ky::AnimSequence: an animation over a numbered series of image files (frame0001.png ...
// frame0240.png), named by its first and last file. Frames decode through the process-wide file
// system into one Image, or alternately into two when double-buffered. A frame whose picture
// fails to decode is remembered with its file's modification time: its failure is logged once
// ("<file>: <decoder's text>"), and asking for it again costs no decoding until the file changes
// (or another process-wide file system is in place).

#include "gfx/pictures/image.h"
#include "gfx/video/animation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Kyen {
class FileSystem;
}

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
    // Whether frame (wrapped) failed before in fileSystem and its file is unchanged since; a
    // remembered failure whose file changed is forgotten.
    bool failedBefore(std::int32_t frame, Kyen::FileSystem& fileSystem);
    // Forgets the failures when they were met in another file system than fileSystem.
    void followFileSystem(const std::shared_ptr<Kyen::FileSystem>& fileSystem);

    bool doubleBuffer_;
    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    std::string name_;
    std::uint16_t prefixLength_ = 0;
    std::uint16_t digits_ = 0;
    Image image_;
    Image spareImage_;
    // Frames (wrapped) whose pictures failed, with their files' modification times then.
    std::unordered_map<std::int32_t, std::int64_t> failedFrames_;
    std::weak_ptr<Kyen::FileSystem> failedIn_;
    std::string error_;
};

} // namespace Ky
