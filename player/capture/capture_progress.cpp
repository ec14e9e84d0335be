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

} // namespace

std::string captureProgressText(std::uint64_t done, std::uint64_t total, FrameRate rate,
                                double seconds) {
    const double speed = seconds > 0 && done > 0 ? static_cast<double>(done) / seconds : 0;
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
                                 FrameRate rate)
    : out_(out), terminal_(terminal), total_(total), rate_(rate), start_(Clock::now()),
      lastShown_(start_) {}

void CaptureProgress::update(std::uint64_t done) {
    if (terminal_) {
        const Clock::time_point now = Clock::now();
        if (now - lastShown_ < terminalInterval && done != total_)
            return;
        lastShown_ = now;
        // The carriage return goes back over the line; the escape clears what a longer line left.
        out_ << "\r" << captureProgressText(done, total_, rate_, secondsSinceStart()) << "\x1b[K"
             << std::flush;
        shown_ = true;
        return;
    }
    if (total_ == 0 || done * 10 < nextTenth_ * total_)
        return;
    while (nextTenth_ <= 10 && done * 10 >= nextTenth_ * total_)
        ++nextTenth_;
    out_ << "capture: " << (nextTenth_ - 1) * 10
         << " %: " << captureProgressText(done, total_, rate_, secondsSinceStart()) << "\n"
         << std::flush;
}

void CaptureProgress::finish() {
    if (terminal_ && shown_)
        out_ << "\n" << std::flush;
    shown_ = false;
}

double CaptureProgress::secondsSinceStart() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

} // namespace Kyed
