/*
 * Reads an Ogg file page by page, feeds the Theora pages to libtheora and positions decoding on a
 * wanted frame. Bytes go through feed to readPage, pages through readAndSubmitPage into the stream
 * state, and packets from there to decodeNext, after which planes gives the picture.
 * granulePosition_ follows the frame reached and submittedGranule_ the page submitted last; a jump
 * has to bring both back in step with the decoder and the input. decodeUpTo moves on from the
 * current position, while seek searches the file first and falls back to rewind and decodeUpTo.
 */
#include "gfx/video/anim_theora_stream.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Ky {

namespace {

// Input is handed to the sync state in blocks of this size.
constexpr long readBlock = 4096;
// The step back from the end of the file while looking for the last frame.
constexpr std::int64_t lastFrameBlock = 32653;
// The step back from a seek's bisection answer towards the keyframe before the target.
constexpr std::int64_t seekBlock = 4096;

// Frame counts and the first frame's index are kept in 32 bits, so larger values are refused
// before the casts.
constexpr std::int64_t maxCount = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void fail(const char* reason) {
    throw std::runtime_error(reason);
}

[[noreturn]] void failHeader(int error) {
    switch (error) {
    case TH_EVERSION:
        fail("incompatible theora version");
    case TH_ENOTFORMAT:
        fail("packet is not a theora header");
    case TH_EBADHEADER:
        fail("erroneous theora headers");
    default:
        fail("unknown error decoding theora headers");
    }
}

// The comment record, needed only while the headers are read.
class CommentRecord {
public:
    // Tied to the object's lifetime because readHeaders can throw while the record is in use.
    CommentRecord() { th_comment_init(&comment_); }
    ~CommentRecord() { th_comment_clear(&comment_); }
    CommentRecord(const CommentRecord&) = delete;
    CommentRecord& operator=(const CommentRecord&) = delete;
    th_comment* get() { return &comment_; }

private:
    th_comment comment_;
};

} // namespace

// Serial number 0 is provisional: readHeaders sets the real one from the page it finds.
TheoraDecoderRecords::TheoraDecoderRecords() : page_() {
    ogg_sync_init(&sync_);
    ogg_stream_init(&stream_, 0);
    th_info_init(&info_);
}

// As a base class of Stream this also runs when Stream's constructor throws, so a context or setup
// may not exist yet. th_setup_free accepts null; the context is tested first.
TheoraDecoderRecords::~TheoraDecoderRecords() {
    if (context_ != nullptr)
        th_decode_free(context_);
    th_setup_free(setup_);
    th_info_clear(&info_);
    ogg_stream_clear(&stream_);
    ogg_sync_clear(&sync_);
}

AnimTheora::Stream::Stream(std::istream& input, std::int32_t frameCount, std::int32_t firstFrame)
    : input_(input), frameCount_(frameCount), firstFrame_(firstFrame) {
    if (!input_)
        fail("bad input stream");
    input_.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the size test below rejects together with an empty file.
    size_ = std::int64_t(input_.tellg());
    input_.seekg(0, std::ios::beg);
    if (size_ <= 0 || !input_)
        fail("empty/unseekable stream");
    readHeaders();
    // A positive count means the caller already indexed this file, so both numbers are taken as
    // given and the search is left out.
    if (frameCount_ > 0) {
        rewind();
        return;
    }
    // Has to follow readHeaders directly, since it goes on from the first video packet left in the
    // stream. findLastFrame then moves the input, hence the rewind at the end.
    findFirstKeyframe();
    const std::int64_t last = findLastFrame();
    if (firstFrame_ >= last || last - firstFrame_ + 1 > maxCount)
        fail("no theora frame data found");
    // Both ends are included: first frame 5 and last frame 304 give 300 frames.
    frameCount_ = std::int32_t(last - firstFrame_ + 1);
    rewind();
}

std::int64_t AnimTheora::Stream::frameNumber(std::int64_t granule) const {
    if (granule <= 0)
        return 0;
    // With a shift of 6, granule 8261 is 129 * 64 + 5: five frames after the keyframe numbered
    // 129, so number 134 and index 133.
    return (granule >> shift_) + (granule & ((std::int64_t(1) << shift_) - 1));
}

void AnimTheora::Stream::readHeaders() {
    CommentRecord comment;
    // The first packet of each beginning page is offered until the Theora decoder takes one.
    for (bool found = false; !found;) {
        if (!readPage())
            fail("ran out of data before syncing");
        // Ogg puts the beginning pages of all streams ahead of any other page, so once another
        // kind appears no Theora stream can follow.
        if (!ogg_page_bos(&page_))
            fail("no theora stream");
        // The stream state refuses pages of another serial number, so it takes over this page's
        // number before the page is submitted.
        ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page_));
        ogg_stream_pagein(&stream_, &page_);
        ogg_packet packet;
        found = ogg_stream_packetout(&stream_, &packet) == 1 &&
                th_decode_headerin(&info_, comment.get(), &setup_, &packet) > 0;
    }
    // The other headers, up to the first video packet, which stays in the stream.
    for (;;) {
        ogg_packet packet;
        // Peeked rather than taken, so that the packet for which th_decode_headerin returns 0, the
        // first video packet, remains for findFirstKeyframe.
        const int peeked = ogg_stream_packetpeek(&stream_, &packet);
        if (peeked < 0)
            continue; // a hole, passed over by the peek
        if (peeked == 0) {
            if (!readAndSubmitPage())
                fail("ran out of data while decoding theora headers");
            continue;
        }
        const int result = th_decode_headerin(&info_, comment.get(), &setup_, &packet);
        if (result == 0)
            break;
        if (result < 0)
            failHeader(result);
        ogg_stream_packetout(&stream_, &packet);
    }
    if (info_.frame_width < 1 || info_.frame_height < 1)
        fail("frame size is <1");
    if (info_.frame_width > 8191 || info_.frame_height > 8191)
        fail("frame size is too large");
    if (info_.pixel_fmt != TH_PF_420 && info_.pixel_fmt != TH_PF_422 &&
        info_.pixel_fmt != TH_PF_444)
        fail("unknown pixel format");
    // frameNumber and keyframeNumber depend on this, so no granule position can be read before the
    // headers are complete.
    shift_ = info_.keyframe_granule_shift;
    context_ = th_decode_alloc(&info_, setup_);
    if (context_ == nullptr)
        fail("erroneous theora headers");
}

void AnimTheora::Stream::findFirstKeyframe() {
    ogg_packet packet;
    for (;;) {
        const int result = ogg_stream_packetout(&stream_, &packet);
        if (result == 0) {
            if (!readAndSubmitPage())
                fail("no keyframes");
        } else if (result > 0 && th_packet_iskeyframe(&packet) == 1) {
            break;
        }
    }
    // The page's granule position numbers its last packet; count back to the keyframe.
    std::int64_t after = 0;
    for (int result; (result = ogg_stream_packetout(&stream_, &packet)) != 0;)
        after += result > 0 ? 1 : 0;
    // If the page ends at frame number 10 and three packets follow the keyframe, the keyframe has
    // index 10 - 1 - 3 = 6. Negative results become 0 below.
    const std::int64_t first = frameNumber(submittedGranule_) - 1 - after;
    if (first > maxCount)
        fail("no theora frame data found");
    firstFrame_ = std::int32_t(std::max<std::int64_t>(0, first));
}

std::int64_t AnimTheora::Stream::findLastFrame() {
    const int serial = stream_.serialno;
    std::int64_t largest = -1;
    // Each block is read only up to where the one after it began.
    for (std::int64_t end = size_; end > 0 && largest < 0;) {
        const std::int64_t start = std::max<std::int64_t>(0, end - lastFrameBlock);
        seekTo(start);
        while (readPage() && pageOffset_ < end) {
            // Other streams' granule positions count in their own units and would spoil the
            // maximum.
            if (ogg_page_serialno(&page_) == serial)
                largest = std::max<std::int64_t>(largest, ogg_page_granulepos(&page_));
        }
        end = start;
    }
    return largest < 0 ? -1 : frameNumber(largest) - 1;
}

bool AnimTheora::Stream::seekTo(std::int64_t offset) {
    // A read that reached the end leaves the stream in a failed state, in which seekg would do
    // nothing.
    input_.clear();
    input_.seekg(offset);
    // Bytes buffered from the old place would otherwise be joined to those from the new one, and
    // offset_ would no longer match.
    ogg_sync_reset(&sync_);
    offset_ = offset;
    return !input_.fail();
}

bool AnimTheora::Stream::feed() {
    char* buffer = ogg_sync_buffer(&sync_, readBlock);
    if (buffer == nullptr || !input_)
        return false;
    input_.read(buffer, readBlock);
    // The last block is usually short and sets the fail state, yet its bytes still count. The next
    // call then returns false until seekTo clears the state.
    const std::streamsize got = input_.gcount();
    if (got <= 0)
        return false;
    ogg_sync_wrote(&sync_, long(got));
    return true;
}

bool AnimTheora::Stream::readPage() {
    for (;;) {
        // Positive is the size of a complete page, negative the number of bytes skipped, and 0
        // asks for more input. A 4000-byte page at offset 100 sets pageOffset_ to 100 and offset_
        // to 4100.
        const long result = ogg_sync_pageseek(&sync_, &page_);
        if (result > 0) {
            pageOffset_ = offset_;
            offset_ += result;
            return true;
        }
        if (result < 0)
            offset_ -= result; // bytes skipped while looking for a page
        else if (!feed())
            return false;
    }
}

bool AnimTheora::Stream::readAndSubmitPage() {
    if (!readPage())
        return false;
    // A page of another stream is refused here, so submittedGranule_ keeps describing the Theora
    // page before it.
    if (ogg_stream_pagein(&stream_, &page_) == 0)
        submittedGranule_ = ogg_page_granulepos(&page_);
    return true;
}

// The position given is that of the frame decoded next, one ahead of granulePosition_.
void AnimTheora::Stream::setDecoderGranule(std::int64_t granule) {
    ogg_int64_t value = granule;
    th_decode_ctl(context_, TH_DECCTL_SET_GRANPOS, &value, sizeof value);
}

void AnimTheora::Stream::rewind() {
    seekTo(0);
    ogg_stream_reset(&stream_);
    submittedGranule_ = -1;
    // Position 0 makes hasFrame false and lastIndex -1. The header packets come round again, and
    // decodeNext passes over them because the decoder refuses them.
    if (firstFrame_ == 0) {
        setDecoderGranule(std::int64_t(1) << shift_);
        granulePosition_ = 0;
        return;
    }
    for (;;) {
        ogg_packet packet;
        const int peeked = ogg_stream_packetpeek(&stream_, &packet);
        if (peeked == 0) {
            if (!readAndSubmitPage())
                break;
        } else if (peeked > 0) {
            if (th_packet_iskeyframe(&packet) == 1)
                break;
            ogg_stream_packetout(&stream_, &packet);
        }
    }
    // With first frame 5 and a shift of 6 this is 320, so lastIndex is 4 and the next frame is 5;
    // the decoder gets 384.
    granulePosition_ = std::int64_t(firstFrame_) << shift_;
    setDecoderGranule(std::int64_t(firstFrame_ + 1) << shift_);
}

bool AnimTheora::Stream::decodeNext() {
    for (;;) {
        ogg_packet packet;
        const int result = ogg_stream_packetout(&stream_, &packet);
        if (result < 0)
            continue; // a hole in the data
        if (result == 0) {
            if (!readAndSubmitPage())
                return false;
            continue;
        }
        // Peeking after the packet was taken shows whether more are pending. Setting the position
        // here corrects any drift from lost or damaged packets once a page.
        if (submittedGranule_ > 0 && ogg_stream_packetpeek(&stream_, nullptr) == 0) {
            // The last packet of its page: the page's granule position numbers it.
            granulePosition_ = submittedGranule_;
            setDecoderGranule(submittedGranule_);
        }
        ++decodedPackets_;
        ogg_int64_t granule = granulePosition_;
        const int decoded = th_decode_packetin(context_, &packet, &granule);
        // A duplicate frame repeats the previous picture but still counts as a frame. On any other
        // result the loop tries the next packet.
        if (decoded == 0 || decoded == TH_DUPFRAME) {
            granulePosition_ = granule;
            return true;
        }
    }
}

// Needs granulePosition_ to number the frame just before the first pending packet, as the count
// starts there.
void AnimTheora::Stream::skipToKeyframe(std::int64_t pageGranule) {
    const std::int64_t pageKeyframe = keyframeNumber(pageGranule);
    for (;;) {
        ogg_packet packet;
        const int peeked = ogg_stream_packetpeek(&stream_, &packet);
        if (peeked < 0)
            continue;
        if (peeked == 0) {
            // The packets ran out before the keyframe was matched, so the position is taken from
            // the page's end.
            granulePosition_ = pageGranule;
            setDecoderGranule(pageGranule + 1);
            return;
        }
        const bool keyframe = th_packet_iskeyframe(&packet) == 1;
        const std::int64_t number = frameNumber(granulePosition_);
        // With a shift of 6 and page granule 642, the page's keyframe is number 10. Once nine
        // frames are counted the next packet is that keyframe; it stays in the stream and the
        // decoder is set to 640.
        if (keyframe && pageKeyframe == number + 1) {
            setDecoderGranule(pageKeyframe << shift_);
            return;
        }
        // A keyframe starts a new upper part with a zero lower part; another frame adds one to the
        // lower part.
        granulePosition_ = keyframe ? (number + 1) << shift_ : granulePosition_ + 1;
        ogg_stream_packetout(&stream_, &packet);
    }
}

void AnimTheora::Stream::decodeUpTo(std::int64_t a) {
    // Decoding cannot run backwards, so an earlier or equal index starts again from the first
    // keyframe.
    if (hasFrame() && a <= lastIndex())
        rewind();
    // Numbers count from 1 and indices from 0, so last number a means that index a comes next.
    if (frameNumber(granulePosition_) == a)
        return;
    for (;;) {
        const std::int64_t granule = submittedGranule_;
        // Skips when the submitted page belongs to a newer keyframe that is not past a, since
        // frames before it are not needed to decode a. This comes before the next page is
        // submitted, while submittedGranule_ still describes the pending packets. Without a known
        // position the loop ends and frames are decoded one by one.
        if (granule > 0 && keyframeNumber(granule) - 1 <= a &&
            keyframeNumber(granulePosition_) < keyframeNumber(granule))
            skipToKeyframe(granule);
        if (granule <= 0 || frameNumber(granule) - 1 >= a)
            break;
        if (!readAndSubmitPage())
            break;
    }
    // Stops with a - 1 decoded, or earlier if the data ends.
    while (frameNumber(granulePosition_) < a && decodeNext()) {
    }
}

// On success page_ still holds the page found, which seek submits to the stream state.
std::int64_t AnimTheora::Stream::firstGranuleFrom(std::int64_t offset, std::int64_t limit) {
    seekTo(offset);
    while (readPage() && pageOffset_ < limit) {
        const std::int64_t granule = ogg_page_granulepos(&page_);
        if (ogg_page_serialno(&page_) == stream_.serialno && granule >= 1)
            return granule;
    }
    return -1;
}

std::int64_t AnimTheora::Stream::keyframeBefore(std::int64_t a, std::int64_t offset,
                                                std::int64_t limit) {
    std::int64_t keyframe = -1;
    seekTo(offset);
    while (readPage() && pageOffset_ < limit) {
        const std::int64_t granule = ogg_page_granulepos(&page_);
        if (ogg_page_serialno(&page_) == stream_.serialno && granule >= 1 &&
            frameNumber(granule) - 1 < a)
            keyframe = keyframeNumber(granule) - 1;
    }
    return keyframe;
}

void AnimTheora::Stream::seek(std::int64_t a) {
    // Bisection for a page about the target.
    std::int64_t low = 0;
    std::int64_t high = size_;
    std::int64_t previous = 0;
    std::int64_t answer = 0;
    for (;;) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::int64_t granule = firstGranuleFrom(middle, size_);
        if (granule < 1) {
            rewind();
            decodeUpTo(a);
            return;
        }
        const std::int64_t last = frameNumber(granule) - 1;
        // Two probes in a row that find the same last frame mean the range has narrowed to one
        // page, so halving further gains nothing.
        if (last == previous || last == a) {
            answer = middle;
            break;
        }
        (last > a ? high : low) = middle;
        previous = last;
    }
    // Back from there to a page before the target: its keyframe is where decoding starts.
    std::int64_t keyframe = -1;
    std::int64_t end = answer;
    // Steps back block by block, each ending where the one before it began, so a page is judged by
    // the block it starts in.
    while (keyframe < 0) {
        if (end <= 0) {
            rewind();
            decodeUpTo(a);
            return;
        }
        const std::int64_t start = std::max<std::int64_t>(0, end - seekBlock);
        keyframe = keyframeBefore(a, start, end);
        end = start;
    }
    // Further back to a page of an older keyframe; its end is where the packets are taken up.
    for (;;) {
        if (end <= 0) {
            rewind();
            decodeUpTo(a);
            return;
        }
        const std::int64_t start = std::max<std::int64_t>(0, end - seekBlock);
        const std::int64_t granule = firstGranuleFrom(start, end);
        // A page of an older keyframe ends before the wanted keyframe is complete, so that
        // keyframe is still ahead when reading goes on.
        if (granule >= 1 && keyframeNumber(granule) - 1 < keyframe) {
            ogg_stream_reset(&stream_);
            ogg_stream_pagein(&stream_, &page_);
            submittedGranule_ = granule;
            ogg_packet packet;
            // Drops the packets completed on this page; one that continues on the next page stays
            // in part and is completed there. The input already stands just after this page.
            while (ogg_stream_packetout(&stream_, &packet) != 0) {
            }
            granulePosition_ = granule;
            setDecoderGranule(granule + 1);
            break;
        }
        end = start;
    }
    decodeUpTo(a);
}

// The buffers point into the decoder's own memory, so they are to be used before the next packet
// is decoded or the decoder is freed.
void AnimTheora::Stream::planes(th_ycbcr_buffer buffer) {
    th_decode_ycbcr_out(context_, buffer);
}

} // namespace Ky
