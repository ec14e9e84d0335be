/*
 * Turns a first and a last file name into a numbered series and loads single frames of it as
 * textures. parsePattern finds the digit run and the count; frame then wraps the index, writes the
 * number into name_, and loads that file unless it is known to fail. The name buffer is shared by
 * these steps, so it must hold the wanted frame's name before the failure check or the load. When
 * no new picture can be had, the caller gets its previous texture back.
 */
#include "gfx/video/anim_sequence.h"

#include "base/file_system.h"
#include "base/global_file_system.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"

#include <cstdio>
#include <cstring>

namespace Ky {

namespace {

// The longest digit run read as a number: ten digits may exceed 32 bits.
constexpr std::size_t maxDigits = 9;

// The last run of decimal digits in a name.
struct DigitRun {
    std::size_t start = 0;
    std::size_t length = 0;
    std::int64_t value = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Looks backwards for the end of the run and then for its start: "shot2_0040.png" gives start 6,
// length 4, value 40. Digits in an extension count too, so "a01.jp2" yields the 2. A name without
// digits gives all zeros.
DigitRun lastDigitRun(const std::string& name) {
    DigitRun run;
    std::size_t end = name.size();
    while (end > 0 && !isDigit(name[end - 1]))
        --end;
    if (end == 0)
        return run;
    std::size_t start = end;
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    run.start = start;
    run.length = end - start;
    // Reads nine digits at most to keep value in range, while length stays the true one, by which
    // parsePattern turns longer runs down.
    for (std::size_t i = start; i < end && i < start + maxDigits; ++i)
        run.value = run.value * 10 + (name[i] - '0');
    return run;
}

} // namespace

AnimSequence::AnimSequence(bool doubleBuffer)
    : doubleBuffer_(doubleBuffer && hasPixelBufferObjects()), image_(true), spareImage_(true) {}

void AnimSequence::parsePattern(const std::string& first, const std::string& last) {
    const DigitRun firstRun = lastDigitRun(first);
    const DigitRun lastRun = lastDigitRun(last);
    std::int64_t count = 0;
    // Two names without digits both have start 0 and length 0, so they pass and make one frame.
    // From 0005 to 0012 there are 12 + 1 - 5 = 8; a last number below the first gives zero or
    // less, hence no frames.
    if (firstRun.start == lastRun.start && firstRun.length == lastRun.length &&
        firstRun.length <= maxDigits)
        count = firstRun.length == 0 ? 1 : lastRun.value + 1 - firstRun.value;
    first_ = std::int32_t(firstRun.value);
    prefixLength_ = std::uint16_t(firstRun.start);
    digits_ = std::uint16_t(firstRun.length);
    // Start and length of the run are kept in 16 bits, so longer names are refused.
    if (count > 0 && first.size() <= 0xFFFF) {
        count_ = std::int32_t(count);
        name_ = first;
    } else {
        count_ = 0;
        std::string().swap(name_);
    }
    // The failures are keyed by frame index, which now stands for other files.
    failedFrames_.clear();
}

void AnimSequence::writeFrameName(std::string& name, std::int32_t index) const {
    if (digits_ == 0)
        return;
    const std::int64_t number = first_ + wrapFrameIndex(index, count_);
    // Printed apart, so that the terminating zero never lands on the byte after the run.
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%0*lld", int(digits_), (long long)number);
    // The number lies between two numbers of the same width, so the zero-padded text normally fits
    // the run exactly and is written in place: index 2 from 0005 gives 0007.
    if (length == int(digits_))
        std::memcpy(&name[prefixLength_], text, digits_);
    else
        name.replace(prefixLength_, digits_, text, std::size_t(length));
}

std::string AnimSequence::frameFileName(std::int32_t index) const {
    if (count_ < 1)
        return std::string();
    std::string name = name_;
    writeFrameName(name, index);
    return name;
}

// Takes the file from name_, so writeFrameName must have run for this same frame.
bool AnimSequence::failedBefore(std::int32_t frame, Kyen::FileSystem& fileSystem) {
    const auto failed = failedFrames_.find(frame);
    if (failed == failedFrames_.end())
        return false;
    if (fileSystem.modifiedTime(name_.c_str()) == failed->second)
        return true;
    failedFrames_.erase(failed);
    return false;
}

// Compares ownership and not addresses, which works without locking failedIn_ and even after the
// old file system is gone.
void AnimSequence::followFileSystem(const std::shared_ptr<Kyen::FileSystem>& fileSystem) {
    const bool same = !failedIn_.owner_before(fileSystem) && !fileSystem.owner_before(failedIn_);
    if (same)
        return;
    failedFrames_.clear();
    failedIn_ = fileSystem;
}

void AnimSequence::release() {
    image_.reset(true);
    spareImage_.reset(true);
}

std::shared_ptr<Texture> AnimSequence::frame(std::int32_t index, const TextureParams& params,
                                             std::shared_ptr<Texture> previous) {
    if (count_ < 1)
        return previous;
    const auto frame = std::int32_t(wrapFrameIndex(index, count_));
    writeFrameName(name_, frame);
    const std::shared_ptr<Kyen::FileSystem> fileSystem = Kyen::globalFileSystem();
    // Must come before failedBefore, which would otherwise judge by another file system's times.
    followFileSystem(fileSystem);
    if (failedBefore(frame, *fileSystem))
        return previous;
    if (!image_.load(name_.c_str(), *fileSystem, false, true, false, &error_)) {
        failedFrames_[frame] = fileSystem->modifiedTime(name_.c_str());
        logPictureFailure(name_.c_str(), error_);
        return previous;
    }
    std::shared_ptr<Texture> texture = showImage(image_, params, std::move(previous));
    // Swapped after showing, so that the next frame decodes into the other Image and leaves this
    // one untouched.
    if (doubleBuffer_)
        image_.swap(spareImage_);
    return texture;
}

} // namespace Ky
