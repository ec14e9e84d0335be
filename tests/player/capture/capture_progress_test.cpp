#include "player/capture/capture_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

namespace capture_progress_test {

namespace {

struct TextCase {
    std::uint64_t done;
    std::uint64_t total;
    std::uint32_t fps;
    double speed;
    const char* text;
};

const TextCase textCases[] = {
    {0, 7920, 60, 0.0, "frame 0/7920  0:00.00/2:12.00  0.0 fps  --:-- left"},
    {792, 7920, 60, 48.0, "frame 792/7920  0:13.20/2:12.00  48.0 fps  2:29 left"},
    {7920, 7920, 60, 48.0, "frame 7920/7920  2:12.00/2:12.00  48.0 fps  0:00 left"},
    {30, 75, 25, 15.0, "frame 30/75  0:01.20/0:03.00  15.0 fps  0:03 left"},
    {1, 216000, 60, 0.1, "frame 1/216000  0:00.01/60:00.00  0.1 fps  35999:50 left"},
};

TEST(CaptureProgress, TheLineShowsFrameTimeSpeedAndTimeLeft) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Kyed::captureProgressText(c.done, c.total, c.fps, c.speed), c.text);
    }
}

// A clock the test moves.
struct TestClock {
    Kyed::CaptureProgress::Clock::time_point time{};
    Kyed::CaptureProgress::Now now() {
        return [this] { return time; };
    }
    void advance(std::chrono::milliseconds step) { time += step; }
};

// The speed shown and the time left follow the last half minute, not the whole run: a run whose
// first minute went at 100 frames a second and whose last 40 seconds at 10 shows 10.
TEST(CaptureProgress, SpeedAndTimeLeftAreThoseOfTheLastHalfMinute) {
    std::ostringstream out;
    TestClock clock;
    Kyed::CaptureProgress progress(out, true, 100000, 25, clock.now());
    std::uint64_t done = 0;
    for (int second = 0; second < 100; ++second) {
        for (int step = 0; step < 4; ++step) {
            clock.advance(std::chrono::milliseconds(250));
            done += second < 60 ? 25 : 2;
            if (second >= 60 && step % 2 == 1)
                ++done; // 2, 3, 2, 3: 10 a second
            progress.update(done);
        }
    }
    const std::string text = out.str();
    const std::string last = text.substr(text.rfind('\r'));
    EXPECT_NE(last.find("frame 6400/100000 "), std::string::npos) << last;
    // 93600 frames at 10 a second: 2:36:00 as minutes and seconds.
    EXPECT_NE(last.find("  10.0 fps  156:00 left"), std::string::npos) << last;
}

// Without a terminal a slow capture still writes a line a minute between its tenths.
TEST(CaptureProgress, WithoutATerminalALineComesAtLeastEveryMinute) {
    std::ostringstream out;
    TestClock clock;
    Kyed::CaptureProgress progress(out, false, 1000, 25, clock.now());
    // A frame every 10 s: 10 minutes up to the first tenth.
    for (std::uint64_t done = 1; done <= 100; ++done) {
        clock.advance(std::chrono::seconds(10));
        progress.update(done);
    }
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100 / 6 + 1) << text;
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "capture: 0 %: frame 6/1000  0:00.24/0:40.00  0.1 fps  165:40 left")
        << text;
    EXPECT_NE(text.find("capture: 10 %: frame 100/1000 "), std::string::npos) << text;
}

TEST(CaptureProgress, WithoutATerminalALineComesAtEachTenth) {
    std::ostringstream out;
    Kyed::CaptureProgress progress(out, false, 95, 25);
    for (std::uint64_t done = 0; done <= 95; ++done)
        progress.update(done);
    // A repeated last update adds nothing.
    progress.update(95);
    progress.finish();
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    for (int tenth = 1; tenth <= 10; ++tenth)
        EXPECT_NE(text.find("capture: " + std::to_string(tenth * 10) + " %: frame "),
                  std::string::npos)
            << tenth << "\n"
            << text;
    EXPECT_NE(text.find("capture: 10 %: frame 10/95 "), std::string::npos) << text;
    EXPECT_NE(text.find("capture: 100 %: frame 95/95 "), std::string::npos) << text;
}

TEST(CaptureProgress, OnATerminalOneLineIsRewrittenAndEndedOnce) {
    std::ostringstream out;
    Kyed::CaptureProgress progress(out, true, 10, 25);
    // The last frame is always shown, whatever time has passed.
    progress.update(10);
    progress.finish();
    const std::string text = out.str();
    const std::string start = "\rframe 10/10  0:00.40/0:00.40  ";
    const std::string end = " left\x1b[K\n";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// Out of the terminal's foreground (a background job, where "stty tostop" would stop a writer)
// nothing is written, the line's end neither; back in the foreground the line comes again.
TEST(CaptureProgress, OnATerminalNothingIsWrittenOutOfTheForeground) {
    std::ostringstream out;
    bool foreground = false;
    Kyed::CaptureProgress progress(out, true, 10, 25, Kyed::CaptureProgress::Clock::now,
                                   [&foreground] { return foreground; });
    progress.update(10);
    progress.finish();
    EXPECT_EQ(out.str(), "");
    foreground = true;
    progress.update(10);
    progress.finish();
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, 12), "\rframe 10/10") << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

} // namespace

} // namespace capture_progress_test
