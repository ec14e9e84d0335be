// A paused player rests: with nothing changing it draws nothing and takes next to no processor
// time (nothing wakes it on a clock, however long the rest lasts), yet a key, a save in the watched
// folder and SIGTERM still reach it at once, and a window uncovered or resized is drawn again.

#include "tests/player/linux/program/player_program_fixture.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rest_program_test {

namespace {

using namespace FrontEndTest;

// The processor time the process has used so far, all its threads together, in clock ticks.
std::uint64_t processorTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name (which may hold spaces), from the state on: utime and
    // stime are the 12th and 13th of them.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    std::uint64_t ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12)
            ticks += std::stoull(field);
    }
    return ticks;
}

// Keeps this thread busy until it has had cpu of processor time: as long as a player drawing
// frame after frame would get on this machine, however loaded.
void spinFor(std::chrono::milliseconds cpu) {
    const auto used = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto end = used() + cpu;
    volatile std::uint64_t sum = 0;
    while (used() < end) {
        for (int i = 0; i < 10000; ++i)
            sum = sum + static_cast<std::uint64_t>(i);
    }
}

class RestProgram : public PlayerProgramFixture {
protected:
    // Over a stretch in which this test's thread spins for a second of processor time, the
    // player takes less than a tenth of that.
    void expectRest() {
        const std::uint64_t before = processorTicks(player_->pid());
        spinFor(std::chrono::milliseconds(1000));
        const std::uint64_t used = processorTicks(player_->pid()) - before;
        const long perSecond = ::sysconf(_SC_CLK_TCK);
        EXPECT_LT(used * 10, static_cast<std::uint64_t>(perSecond))
            << used << " ticks of " << perSecond << " a second; " << programState();
    }
};

// Plain play and watching: paused (on red at 0, after a seek), the player rests; a seek key shows
// its frame (green at 10 s), as does, while watching, a project saved anew (blue); SIGTERM ends
// the program cleanly.
TEST_F(RestProgram, APausedPlayerRestsAndStillAnswersKeysSavesAndSignals) {
    const std::vector<ColourBlock> redThenGreen = {{0, 2000, 1, 0, 0}, {2000, 58000, 0, 1, 0}};
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "watching" : "plain play");
        const std::string folder = dir_.file("production");
        if (watching) {
            std::filesystem::create_directories(folder);
            writeColourProject(folder + "/demo.demo", 60000, redThenGreen);
            dir_.write("production/title.txt", std::string(title) + "\n");
            start({"-w", "640x360", "-m", "0", "--watch", "production"});
        } else {
            makeData(60000, redThenGreen);
            start();
        }
        expectOneOf({red, green}, startTimeout);
        press("space Next"); // paused, back to 0
        expectColour(red);
        expectRest();
        press("Up"); // 10 s on
        expectColour(green);
        if (watching) {
            writeColourProject(folder + "/demo.demo", 60000, {{0, 60000, 0, 0, 1}});
            expectColour(blue);
        }
        expectRest();
        player_->signal(SIGTERM);
        EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();
        EXPECT_EQ(player_->standardError().find("Sanitizer"), std::string::npos)
            << player_->standardError();
    }
}

// Watching, a player that rests with nothing else to wake it (no key, no change of its window)
// shows each save in the folder: only the folder's watch wakes it, save after save, wherever the
// save falls in its loop.
TEST_F(RestProgram, EachSaveWhileItRestsIsShown) {
    const std::string folder = dir_.file("production");
    std::filesystem::create_directories(folder);
    writeColourProject(folder + "/demo.demo", 60000, {{0, 2000, 1, 0, 0}, {2000, 58000, 0, 1, 0}});
    dir_.write("production/title.txt", std::string(title) + "\n");
    start({"-w", "640x360", "-m", "0", "--watch", "production"});
    expectOneOf({red, green}, startTimeout);
    press("space Next"); // paused, back to 0
    expectColour(red);
    expectRest();
    const struct {
        Colour seen;
        float red, green, blue;
    } saves[] = {{blue, 0, 0, 1},  {yellow, 1, 1, 0}, {magenta, 1, 0, 1},
                 {green, 0, 1, 0}, {red, 1, 0, 0},    {blue, 0, 0, 1}};
    for (const auto& save : saves) {
        writeColourProject(folder + "/demo.demo", 60000,
                           {{0, 60000, save.red, save.green, save.blue}});
        expectColour(save.seen);
        if (HasFatalFailure())
            break;
    }
    expectRest();
    player_->signal(SIGTERM);
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();
}

// A paused player's window that was covered (unmapped and mapped again: its picture is gone, the
// server keeps none) or resized shows the paused frame again, drawn anew for it.
TEST_F(RestProgram, AWindowExposedOrResizedWhilePausedIsDrawnAgain) {
    makeData(60000, {{0, 60000, 1, 0, 0}});
    start();
    expectColour(red, startTimeout);
    press("space");
    expectRest();
    const std::string window = followedWindow();
    const auto shows = [&](const std::string& what, int x, int y) {
        EXPECT_TRUE(eventually([&] { return near(screen_.pixel(x, y), red); }, stepTimeout))
            << what << ": " << screen_.pixel(x, y) << " at (" << x << ", " << y << "); "
            << programState();
    };
    const auto xdotool = [&](const std::string& arguments) {
        ASSERT_EQ(std::system(display_.command("xdotool " + arguments).c_str()), 0) << arguments;
    };
    xdotool("windowunmap --sync " + window + " windowmap --sync " + window);
    shows("mapped again", screenWidth / 2, screenHeight / 2);
    xdotool("windowsize --sync " + window + " 320 180");
    shows("made smaller", 160, 90);
    xdotool("windowsize --sync " + window + " 640 360");
    shows("made larger", 480, 270);
    expectRest();
    player_->signal(SIGTERM);
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();
}

} // namespace

} // namespace rest_program_test
