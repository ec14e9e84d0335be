#pragma once
// Ky::AnimTheora: an animation over an Ogg Theora video file. open indexes the video (frame count,
// first keyframe) and keeps the file open; a decoder exists only while prepared. Frames are
// converted on the CPU to R, G, B, 255 (with linear output made linear), or with Y'CbCr output to
// Y', Cb, Cr, 255 that a shader converts. A frame that cannot be decoded from the open file (its data ends or is damaged
// before it) is remembered while the file stays open: asking for it again costs no decoding, and
// the first such failure of a file is logged ("<file>: <reason>").

#include "gfx/pictures/image.h"
#include "gfx/video/animation.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <unordered_set>

namespace Kyen {
class FileSystem;
}

namespace Ky {

class AnimTheora : public Animation {
public:
    // One open Ogg Theora decoder over an input stream it does not own.
    class Stream;

    // No file. doubleBuffer takes effect only when pixel buffer objects are usable.
    AnimTheora(bool doubleBuffer, bool ycbcrOutput);
    ~AnimTheora() override;
    AnimTheora(const AnimTheora&) = delete;
    AnimTheora& operator=(const AnimTheora&) = delete;

    void setYcbcrOutput(bool on);
    bool ycbcrOutput() const { return (flags_ & ycbcrFlag) != 0; }
    // R'G'B' frames made linear (see convertTheoraFrame); off at first.
    void setLinearOutput(bool on);
    bool linearOutput() const { return (flags_ & linearFlag) != 0; }

    // Opens and indexes the video, holding fileSystem while the file is open. Throws
    // std::runtime_error with the reason; a failed open leaves the previous file, counts and
    // decoder in place.
    void open(const char* name, std::shared_ptr<Kyen::FileSystem> fileSystem);

    // Opens a decoder over the open file, rewound to frame 0 (the headers are read again, the
    // video is not indexed again).
    void prepare() override;
    // Closes the decoder and frees both Images; the file and counts stay.
    void release() override;
    std::int32_t frameCount() const override;
    // Absolute index of the first frame delivered (the first keyframe).
    std::int32_t firstFrame() const;
    std::shared_ptr<Texture> frame(std::int32_t index, const TextureParams& params,
                                   std::shared_ptr<Texture> previous) override;

    // The GL-free part of frame: decodes frame index (wrapped into the count) and converts it into
    // the current Image, which it returns; null without a decoder or when the data ends.
    const Image* decodeFrame(std::int32_t index);
    // The same into the caller's image; false (image untouched) where decodeFrame gives null.
    bool decodeFrameInto(std::int32_t index, Image& image);
    // Packets the open decoder has handed to the Theora decoder (0 without one).
    std::uint64_t decodedPacketCount() const;

private:
    // Remembers absolute frame a as failed, logging the file's first failure.
    void rememberFailure(std::int64_t a, const char* reason);

    static constexpr std::uint8_t doubleBufferFlag = 1;
    static constexpr std::uint8_t ycbcrFlag = 2;
    static constexpr std::uint8_t preparedFlag = 4;
    static constexpr std::uint8_t linearFlag = 8;

    std::shared_ptr<Kyen::FileSystem> fileSystem_;
    std::unique_ptr<std::istream> stream_;
    std::unique_ptr<Stream> decoder_;
    Image image_;
    Image spareImage_;
    std::uint8_t flags_;
    std::int32_t frameCount_ = 0;
    std::int32_t firstFrame_ = 0;
    std::string name_; // of the open file
    std::unordered_set<std::int64_t> failedFrames_; // absolute indices, of the open file
};

} // namespace Ky
