/*
 * Plays a Theora video as an animation: a Stream decodes packets from the open file, and the
 * planes are converted into an Image that is shown as a texture. open indexes the file, and the
 * decoder exists only while the animation is also prepared; the two calls may come in either
 * order. decodeFrameInto picks the cheapest way to the wanted frame and remembers frames that
 * failed, so they are not tried again until the next open.
 */
#include "gfx/video/anim_theora.h"

#include "base/file_system.h"
#include "base/log.h"
#include "base/text.h"
#include "gfx/binding/gl_features.h"
#include "gfx/video/anim_theora_convert.h"
#include "gfx/video/anim_theora_stream.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Ky {

namespace {

// Targets at most this far ahead of the frame decoded last are decoded forward; further ones
// are jumped to through the file.
constexpr std::int64_t forwardDecodeLimit = 61;

} // namespace

AnimTheora::AnimTheora(bool doubleBuffer, bool ycbcrOutput)
    : image_(doubleBuffer), spareImage_(doubleBuffer), flags_(0) {
    if (doubleBuffer && hasPixelBufferObjects())
        flags_ |= doubleBufferFlag;
    setYcbcrOutput(ycbcrOutput);
}

// Defined here because deleting the decoder needs the full Stream type, whose header this file
// includes.
AnimTheora::~AnimTheora() = default;

void AnimTheora::setYcbcrOutput(bool on) {
    flags_ = std::uint8_t(on ? flags_ | ycbcrFlag : flags_ & ~ycbcrFlag);
}

void AnimTheora::setLinearOutput(bool on) {
    flags_ = std::uint8_t(on ? flags_ | linearFlag : flags_ & ~linearFlag);
}

// Whatever can throw while opening and indexing comes before the first member changes, so a failed
// open leaves the animation as it was.
void AnimTheora::open(const char* name, std::shared_ptr<Kyen::FileSystem> fileSystem) {
    std::unique_ptr<std::istream> input;
    if (fileSystem)
        input = fileSystem->openRead(name, nullptr);
    if (!input || input->fail())
        throw std::runtime_error("failed to open file");
    auto indexed = std::make_unique<Stream>(*input);
    // The old decoder reads from the old stream, so it goes before that stream is replaced.
    decoder_.reset();
    stream_ = std::move(input);
    fileSystem_ = std::move(fileSystem);
    frameCount_ = indexed->frameCount();
    firstFrame_ = indexed->firstFrame();
    name_ = name != nullptr ? name : "";
    failedFrames_.clear();
    // Unprepared, the index is dropped here and only its count and first frame are kept, for
    // prepare to build a decoder from.
    if ((flags_ & preparedFlag) != 0)
        decoder_ = std::move(indexed);
}

void AnimTheora::prepare() {
    if ((flags_ & preparedFlag) != 0)
        return;
    // Set even when no file is open, so that a later open keeps its decoder at once.
    flags_ |= preparedFlag;
    if (!stream_)
        return;
    // A decoder that played to the end left the file's stream at its end, with its end and
    // failure bits set: a new decoder starts from a clear stream.
    stream_->clear();
    try {
        decoder_ = std::make_unique<Stream>(*stream_, frameCount_, firstFrame_);
    } catch (const std::runtime_error&) {
        decoder_.reset(); // the file changed under the animation: no frames
    }
}

// Keeps the file's stream, the counts and the remembered failures, so prepare can start again
// without open.
void AnimTheora::release() {
    if ((flags_ & preparedFlag) == 0)
        return;
    flags_ &= std::uint8_t(~preparedFlag);
    decoder_.reset();
    image_.reset(image_.allowBufferObject());
    spareImage_.reset(spareImage_.allowBufferObject());
}

std::int32_t AnimTheora::frameCount() const {
    return decoder_ ? decoder_->frameCount() : frameCount_;
}

std::int32_t AnimTheora::firstFrame() const {
    return decoder_ ? decoder_->firstFrame() : firstFrame_;
}

std::uint64_t AnimTheora::decodedPacketCount() const {
    return decoder_ ? decoder_->decodedPacketCount() : 0;
}

// The result points at image_, so it is valid only until the next decode or swap.
const Image* AnimTheora::decodeFrame(std::int32_t index) {
    return decodeFrameInto(index, image_) ? &image_ : nullptr;
}

bool AnimTheora::decodeFrameInto(std::int32_t index, Image& image) {
    if (!decoder_ || decoder_->frameCount() < 1)
        return false;
    Stream& decoder = *decoder_;
    // From here on frames are counted as in the file: with first frame 10 and at least 6 frames,
    // index 5 becomes 15.
    const std::int64_t a = decoder.firstFrame() + wrapFrameIndex(index, decoder.frameCount());
    if (failedFrames_.count(a) != 0)
        return false;
    // A frame asked for twice in a row is not decoded again, only converted, so changed output
    // flags still take effect.
    if (!decoder.hasFrame() || decoder.lastIndex() != a) {
        const std::int64_t last = decoder.lastIndex();
        // With frame 20 decoded last, 21 to 81 are reached by decoding forward, while 82 or an
        // earlier frame needs a seek, or a rewind for 0. These calls only set the position;
        // decodeNext below delivers the frame.
        if (a > last && a - last <= forwardDecodeLimit)
            decoder.decodeUpTo(a);
        else if (a == 0)
            decoder.rewind();
        else
            decoder.seek(a);
        if (!decoder.decodeNext()) {
            rememberFailure(a, "the video data ends before frame ");
            return false;
        }
    }
    th_ycbcr_buffer planes;
    decoder.planes(planes);
    if (!convertTheoraFrame(planes, decoder.info(), ycbcrOutput(), linearOutput(), image)) {
        rememberFailure(a, "no image for frame ");
        return false;
    }
    return true;
}

// Logs only the first failure after an open, so a damaged file does not fill the log. The number
// logged counts from the first frame: 15 with first frame 10 is reported as 5.
void AnimTheora::rememberFailure(std::int64_t a, const char* reason) {
    if (failedFrames_.empty())
        Kyed::logMessage(printableName(name_) + ": " + reason + std::to_string(a - firstFrame()));
    failedFrames_.insert(a);
}

std::shared_ptr<Texture> AnimTheora::frame(std::int32_t index, const TextureParams& params,
                                           std::shared_ptr<Texture> previous) {
    if (decodeFrame(index) == nullptr)
        return previous;
    std::shared_ptr<Texture> texture = showImage(image_, params, std::move(previous));
    // The Image just shown is set aside, and the next frame is decoded into the other one.
    if ((flags_ & doubleBufferFlag) != 0)
        image_.swap(spareImage_);
    return texture;
}

} // namespace Ky
