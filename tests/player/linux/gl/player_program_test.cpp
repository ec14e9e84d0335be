// The player program end to end: each test runs the built program on a virtual display of its own,
// in a scratch folder holding a data.ky made by the test, and watches the screen, the captured
// sound and the exit status.

#include "tests/player/audio/music_fixtures.h"
#include "tests/player/linux/program_test_support.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace FrontEndTest;

constexpr int screenWidth = 640;
constexpr int screenHeight = 360;
const char* const title = "ky e2e";

const Colour red{255, 0, 0};
const Colour green{0, 255, 0};
const Colour blue{0, 0, 255};
const Colour yellow{255, 255, 0};
const Colour magenta{255, 0, 255};

// Start-up of a sanitized build on a loaded machine takes a while; nothing waits longer.
constexpr milliseconds startTimeout{40000};
constexpr milliseconds stepTimeout{15000};

class PlayerProgram : public ::testing::Test {
protected:
    void SetUp() override { nodeRegistry(); }

    // data.ky in the scratch folder: demo.demo (the blocks, with the music when given), the
    // music file, title.txt and a loading project (blue progress, then an outro of outroMs in
    // magenta), so that what the tests see does not depend on the program's own loading screen.
    void makeData(std::uint64_t lengthMs, const std::vector<ColourBlock>& blocks,
                  const std::string& music = "", const std::string& nodeKeyReplacement = "",
                  std::uint64_t outroMs = 0) {
        std::vector<std::string> entries = {"demo.demo", "title.txt", "loading.demo"};
        std::filesystem::create_directories(dir_.file("src"));
        std::vector<ColourBlock> loading = {{0, 60000, 0, 0, 1}};
        if (outroMs > 0)
            loading.push_back({60000, outroMs, 1, 0, 1});
        writeColourProject(dir_.file("src/loading.demo"), 60000 + outroMs, loading);
        std::string musicPath;
        if (!music.empty()) {
            musicPath = dir_.file("src/" + music);
            entries.push_back(music);
        }
        writeColourProject(dir_.file("src/demo.demo"), lengthMs, blocks, musicPath);
        if (!nodeKeyReplacement.empty()) {
            std::string text = PlayerProcess::fileText(dir_.file("src/demo.demo"));
            const std::string key = "\n3\nrgb\n";
            const std::size_t at = text.find(key);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, key.size(),
                         "\n" + std::to_string(nodeKeyReplacement.size()) + "\n" +
                             nodeKeyReplacement + "\n");
            dir_.write("src/demo.demo", text);
        }
        dir_.write("src/title.txt", std::string(title) + "\nsecond line\n");
        pack(dir_.file("data.ky"), dir_.file("src"), entries);
    }

    void start(const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment = playerEnvironment(display_);
        environment.push_back("SDL_AUDIODRIVER=disk");
        environment.push_back("SDL_DISKAUDIOFILE=" + dir_.file("audio.raw"));
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        player_.emplace(dir_.path().string(),
                        std::vector<std::string>{"-w", "640x360", "-m", "0"}, environment);
    }

    // Starts the program as from a terminal without a display (DISPLAY and WAYLAND_DISPLAY unset),
    // with SDL_VIDEODRIVER set to videoDriver, or unset when it is empty.
    void startWithoutDisplay(const std::string& videoDriver) {
        std::vector<std::string> environment = {
            "DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy",
            videoDriver.empty() ? "SDL_VIDEODRIVER" : "SDL_VIDEODRIVER=" + videoDriver};
        for (const std::string& entry : playerEnvironment(display_)) {
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0)
                environment.push_back(entry);
        }
        player_.reset();
        player_.emplace(dir_.path().string(),
                        std::vector<std::string>{"-w", "640x360", "-m", "0"}, environment);
    }

    // Polls the centre of the screen until it shows the colour; fails when the program ended or
    // the time ran out.
    void expectColour(const Colour& expected, milliseconds timeout = stepTimeout) {
        expectOneOf({expected}, timeout);
    }

    // The same for any of the colours.
    void expectOneOf(std::initializer_list<Colour> expected, milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        Colour seen;
        for (;;) {
            seen = screenPixel(display_, screenWidth / 2, screenHeight / 2);
            for (const Colour& colour : expected) {
                if (near(seen, colour))
                    return;
            }
            if (!player_->running() || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(milliseconds(50));
        }
        FAIL() << "expected " << *expected.begin() << (expected.size() > 1 ? " or another" : "")
               << ", last seen " << seen << "; program "
               << (player_->running() ? "running" : "ended") << ", stderr:\n"
               << player_->standardError();
    }

    // Presses keys (X key names) in the player's window.
    void press(const std::string& keys) {
        if (pressKeys(display_, *player_, title, keys))
            return;
        // A key that ends the program can take the window away while xdotool still uses it.
        if (!player_->running() && keys == "Escape")
            return;
        FAIL() << "could not press " << keys << "; program "
               << (player_->running() ? "running" : "ended") << ", stderr:\n"
               << player_->standardError();
    }

    ScratchDirectory dir_;
    VirtualDisplay display_{screenWidth, screenHeight};
    std::optional<PlayerProcess> player_;
};

TEST_F(PlayerProgram, PlaysTheLoadingOutroThenTheDemoWithItsMusicToTheEnd) {
    std::filesystem::create_directories(dir_.file("src"));
    MusicTest::makeOgg(dir_, {"src/music.ogg", 44100, 2, 4000,
                              "sine 300-3000 sine 500-5000 vol 0.5"});
    makeData(4000, {{0, 2000, 1, 0, 0}, {2000, 2000, 0, 1, 0}}, "music.ogg", "", 2500);
    start();
    expectColour(magenta, startTimeout); // the loading project's outro
    expectColour(red);
    expectColour(green);
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();

    const std::string sound = PlayerProcess::fileText(dir_.file("audio.raw"));
    std::size_t loud = 0;
    for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, sound.data() + i, 2);
        loud += sample > 2000 || sample < -2000;
    }
    EXPECT_GT(loud, 44100u) << "of " << sound.size() / 2 << " samples";
}

TEST_F(PlayerProgram, KeysPauseSeekAndQuit) {
    makeData(50000, {{0, 3000, 1, 0, 0},
                     {3000, 17000, 0, 1, 0},
                     {20000, 15000, 0, 0, 1},
                     {35000, 15000, 1, 1, 0}});
    start();
    // The demo runs (a loaded machine may show its first block too briefly to be seen).
    expectOneOf({red, green}, startTimeout);
    press("space Down"); // paused, back to 0
    expectColour(red);
    std::this_thread::sleep_for(milliseconds(3300));
    expectColour(red, milliseconds(0)); // still at 0: a running clock would be past 3000 by now
    press("Up");         // 10000
    expectColour(green);
    press("Prior");      // 40000
    expectColour(yellow);
    press("Prior Down"); // 70000 is past the end and ignored; then 30000
    expectColour(blue);
    press("Right Right Right"); // 36000
    expectColour(yellow);
    press("Left Left Left Left"); // 28000
    expectColour(blue);
    press("Next");       // back past 0: 0
    expectColour(red);
    press("space");      // running again: green from 3000 on
    expectColour(green);
    press("Escape");
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << player_->standardError();
}

TEST_F(PlayerProgram, FailuresEndWithTheirMessageAndStatusOne) {
    {
        SCOPED_TRACE("no data.ky");
        start();
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find("failed to load data.ky\n"), std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("unknown node key");
        makeData(4000, {{0, 4000, 1, 0, 0}}, "", "no.such.node");
        start();
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find(
                      "load failed:\nnode unsupported/unavailable: no.such.node\n"),
                  std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("help after an unknown option");
        player_.reset();
        player_.emplace(dir_.path().string(), std::vector<std::string>{"-x", "-h"},
                        std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(player_->exitCode(stepTimeout), 0);
        EXPECT_NE(player_->standardError().find("Unrecognized option: -x\n"), std::string::npos)
            << player_->standardError();
        EXPECT_EQ(player_->standardOutput().substr(0, 9), "Options:\n");
    }
}

TEST_F(PlayerProgram, WithoutADisplayStartUpFailsUnlessOffScreenDrawingWasAsked) {
    {
        SCOPED_TRACE("no display: fails at start-up instead of playing its minute unseen");
        makeData(60000, {{0, 60000, 1, 0, 0}});
        startWithoutDisplay("");
        EXPECT_EQ(player_->exitCode(startTimeout), 1);
        EXPECT_NE(player_->standardError().find("SDL: init failed:\nno display was found"),
                  std::string::npos)
            << player_->standardError();
    }
    {
        SCOPED_TRACE("off-screen drawing asked for: plays to the end");
        makeData(2000, {{0, 2000, 1, 0, 0}});
        startWithoutDisplay("offscreen");
        EXPECT_EQ(player_->exitCode(startTimeout), 0) << player_->standardError();
    }
}

} // namespace
