/*
 * Reports a capture's progress either as one terminal line rewritten in place or as separate log
 * lines. Each update first feeds a ring of timed frame counts, from which the speed is measured,
 * and only then decides whether anything is due to be written. The speed and the counts then pass
 * through one text function shared by both forms.
 */
#include "player/capture/capture_progress.h"

#include "player/capture/capture_timing.h"

#include <cstdio>

namespace Kyed {

namespace {

// "m:ss.cc" of a time in ms.
std::string productionTime(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                  static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000 / 10));
    return text;
}

constexpr std::chrono::milliseconds terminalInterval{250};
constexpr std::chrono::seconds logInterval{60};
constexpr std::chrono::seconds markInterval{1};

} // namespace

// Needs done <= total: the difference is unsigned and would wrap. The time left is rounded to the
// nearest second: 7128 frames at 50 a second are 142.56 s, shown as 2:23.
std::string captureProgressText(std::uint64_t done, std::uint64_t total, FrameRate rate,
                                double speed) {
    char left[32] = "--:--";
    if (speed > 0) {
        const auto secondsLeft =
            static_cast<unsigned long long>(static_cast<double>(total - done) / speed + 0.5);
        std::snprintf(left, sizeof left, "%llu:%02llu", secondsLeft / 60, secondsLeft % 60);
    }
    char text[160];
    std::snprintf(text, sizeof text, "frame %llu/%llu  %s/%s  %.1f fps  %s left",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  productionTime(captureFrameTimeMs(done, rate)).c_str(),
                  productionTime(captureFrameTimeMs(total, rate)).c_str(), speed, left);
    return text;
}

CaptureProgress::CaptureProgress(std::ostream& out, bool terminal, std::uint64_t total,
                                 FrameRate rate, Now now, Foreground foreground)
    : out_(out), terminal_(terminal), total_(total), rate_(rate), now_(std::move(now)),
      foreground_(std::move(foreground)) {
    const Clock::time_point start = now_();
    marks_[0] = {start, 0};
    markCount_ = 1;
    lastShown_ = start;
}

void CaptureProgress::update(std::uint64_t done) {
    const Clock::time_point now = now_();
    // Measured before any early return, so that marks are kept even for updates that print
    // nothing.
    const double speed = recentSpeed(now, done);
    if (terminal_) {
        if (now - lastShown_ < terminalInterval && done != total_)
            return;
        // Tested before lastShown_ changes, so the line comes back at the first update after
        // returning to the foreground.
        if (foreground_ && !foreground_())
            return;
        lastShown_ = now;
        // The carriage return goes back over the line; the escape clears what a longer line left.
        out_ << "\r" << captureProgressText(done, total_, rate_, speed) << "\x1b[K" << std::flush;
        shown_ = true;
        return;
    }
    const bool tenth = nextTenth_ <= 10 && done * 10 >= nextTenth_ * total_;
    if (total_ == 0 || (!tenth && now - lastShown_ < logInterval))
        return;
    // One update may pass several tenths: from 5 % to 35 % prints one line and leaves nextTenth_
    // at 4.
    while (nextTenth_ <= 10 && done * 10 >= nextTenth_ * total_)
        ++nextTenth_;
    lastShown_ = now;
    out_ << "capture: " << done * 100 / total_
         << " %: " << captureProgressText(done, total_, rate_, speed) << "\n"
         << std::flush;
}

void CaptureProgress::finish() {
    if (terminal_ && shown_ && (!foreground_ || foreground_()))
        out_ << "\n" << std::flush;
    shown_ = false;
}

double CaptureProgress::recentSpeed(Clock::time_point now, std::uint64_t done) {
    const Mark& newest = marks_[(markCount_ - 1) % markCount];
    if (now - newest.time >= markInterval)
        marks_[markCount_++ % markCount] = {now, done};
    // Until the ring is full the oldest mark is at 0. After that it is the slot to be overwritten
    // next: with 32 marks made, the newest is at 0 and the oldest at 1.
    const Mark& oldest = marks_[markCount_ <= markCount ? 0 : markCount_ % markCount];
    const double seconds = std::chrono::duration<double>(now - oldest.time).count();
    return seconds > 0 && done > oldest.done ? static_cast<double>(done - oldest.done) / seconds
                                             : 0;
}

} // namespace Kyed
