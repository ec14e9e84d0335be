#include "player/capture/capture_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace capture_progress_test {

namespace {

struct TextCase {
    std::uint64_t done;
    std::uint64_t total;
    std::uint32_t fps;
    double seconds;
    const char* text;
};

const TextCase textCases[] = {
    {0, 7920, 60, 0.0, "frame 0/7920  0:00.00/2:12.00  0.0 fps  --:-- left"},
    {792, 7920, 60, 16.5, "frame 792/7920  0:13.20/2:12.00  48.0 fps  2:29 left"},
    {7920, 7920, 60, 165.0, "frame 7920/7920  2:12.00/2:12.00  48.0 fps  0:00 left"},
    {30, 75, 25, 2.0, "frame 30/75  0:01.20/0:03.00  15.0 fps  0:03 left"},
    {1, 216000, 60, 10.0, "frame 1/216000  0:00.01/60:00.00  0.1 fps  35999:50 left"},
};

TEST(CaptureProgress, TheLineShowsFrameTimeSpeedAndTimeLeft) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Kyed::captureProgressText(c.done, c.total, c.fps, c.seconds), c.text);
    }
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

} // namespace

} // namespace capture_progress_test
