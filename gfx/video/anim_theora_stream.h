#pragma once
// Ky::AnimTheora::Stream: one open Ogg Theora decoder over a seekable input stream. Made without
// a frame count it indexes the video (first keyframe, last frame); made with the counts found
// before it only reads the headers. It decodes forward, jumps to any frame through the file
// (bisection, then back to the keyframe before it), and hands out the decoded planes. GL-free.
//
// A granule position g numbers its frame n(g) = (g >> shift) + (g & (2^shift - 1)), counting
// from 1; the absolute frame index is n(g) - 1 and its keyframe's index (g >> shift) - 1.

#include "base/block_pool.h"
#include "gfx/video/anim_theora.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>
#include <istream>

namespace Ky {

// The library records of one decoder, made empty and freed whatever state they reached.
struct TheoraDecoderRecords {
    TheoraDecoderRecords();
    ~TheoraDecoderRecords();
    TheoraDecoderRecords(const TheoraDecoderRecords&) = delete;
    TheoraDecoderRecords& operator=(const TheoraDecoderRecords&) = delete;

    ogg_sync_state sync_;
    ogg_stream_state stream_;
    ogg_page page_;
    th_info info_;
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* context_ = nullptr;
};

// Made whenever an animation is prepared (when its node is activated): it comes from the block
// pools.
class AnimTheora::Stream : private TheoraDecoderRecords, public Kyen::PooledObject {
public:
    // Throws std::runtime_error with the reason when the input holds no usable video.
    Stream(std::istream& input, std::int32_t frameCount = 0, std::int32_t firstFrame = 0);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::int32_t frameCount() const { return frameCount_; }
    std::int32_t firstFrame() const { return firstFrame_; }
    const th_info& info() const { return info_; }
    std::uint64_t decodedPacketCount() const { return decodedPackets_; }

    // Absolute index of the frame decoded last; -1 when none.
    std::int64_t lastIndex() const { return frameNumber(granulePosition_) - 1; }
    // Whether a frame was decoded since the last rewind or jump.
    bool hasFrame() const { return granulePosition_ != 0; }

    // Back to the start: the next frame decoded is the first keyframe.
    void rewind();
    // Decodes (or skips to keyframes) so that the next frame decoded is absolute index a.
    void decodeUpTo(std::int64_t a);
    // Jumps through the file to the keyframe before a, then decodes up to a (a > 0).
    void seek(std::int64_t a);
    // Decodes the next frame; false when the data ends.
    bool decodeNext();
    // The planes of the frame decoded last.
    void planes(th_ycbcr_buffer buffer);

private:
    std::int64_t frameNumber(std::int64_t granule) const;
    std::int64_t keyframeNumber(std::int64_t granule) const { return granule >> shift_; }

    void readHeaders();
    void findFirstKeyframe();
    std::int64_t findLastFrame();

    // Moves the input to offset and forgets what the sync state held.
    bool seekTo(std::int64_t offset);
    // Feeds the next block of input to the sync state; false at the end of the data.
    bool feed();
    // The next page of any logical stream into page_; false at the end of the data.
    bool readPage();
    // readPage, then submitting the page to the Theora stream state (others are refused).
    bool readAndSubmitPage();
    // Reads pages after offset, up to one that begins at limit or later, until one of the Theora
    // stream carries a granule position of at least 1; its granule position, or -1.
    std::int64_t firstGranuleFrom(std::int64_t offset, std::int64_t limit);
    // The keyframe index of the last Theora page with a granule position whose last frame lies
    // before a, among the pages beginning in [offset, limit); -1 when none.
    std::int64_t keyframeBefore(std::int64_t a, std::int64_t offset, std::int64_t limit);
    // Drops packets without decoding, counting frames, up to the page's keyframe.
    void skipToKeyframe(std::int64_t pageGranule);
    void setDecoderGranule(std::int64_t granule);

    std::istream& input_;
    std::int64_t size_ = 0;
    std::int32_t frameCount_;
    std::int32_t firstFrame_;
    std::int64_t granulePosition_ = 0;
    int shift_ = 0;
    // Offset in the file of the next byte the sync state has not given out, and of page_.
    std::int64_t offset_ = 0;
    std::int64_t pageOffset_ = 0;
    // Granule position of the Theora page submitted last (-1 for none).
    std::int64_t submittedGranule_ = -1;
    std::uint64_t decodedPackets_ = 0;
};

} // namespace Ky
