#pragma once
// The fixture of the player program's end-to-end tests: each test runs the built program on a
// virtual display of its own, in a scratch folder holding a data.ky made by the test, and watches
// the screen, the captured sound and the exit status.

#include "tests/player/linux/program/program_test_support.h"
#include "tests/player/linux/program/screen_reader.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace FrontEndTest {

const Colour black{0, 0, 0};
const Colour red{255, 0, 0};
const Colour green{0, 255, 0};
const Colour blue{0, 0, 255};
const Colour yellow{255, 255, 0};
const Colour magenta{255, 0, 255};

class PlayerProgramFixture : public ::testing::Test {
protected:
    explicit PlayerProgramFixture(ServerFonts fonts = ServerFonts::BuiltIns)
        : display_{screenWidth, screenHeight, fonts} {}

    static constexpr int screenWidth = 640;
    static constexpr int screenHeight = 360;
    static constexpr const char* title = "ky e2e";
    // Start-up and the load of a sanitized build take a while on a loaded machine, where every
    // player's helper prepares beside it; nothing waits longer.
    static constexpr milliseconds startTimeout{90000};
    static constexpr milliseconds stepTimeout{15000};

    void SetUp() override { nodeRegistry(); }

    // data.ky in the scratch folder: demo.demo (the blocks, with the music when given), the
    // music file, title.txt and a loading project (blue progress, then an outro of outroMs in
    // magenta), so that what the tests see does not depend on the program's own loading screen.
    void makeData(std::uint64_t lengthMs, const std::vector<ColourBlock>& blocks,
                  const std::string& music = "", const std::string& nodeKeyReplacement = "",
                  std::uint64_t outroMs = 0) {
        std::vector<std::string> entries;
        std::filesystem::create_directories(dir_.file("src"));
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
        packData(entries, outroMs);
    }

    // data.ky of src/demo.demo, the named files of src/, title.txt and the loading project.
    void packData(std::vector<std::string> entries, std::uint64_t outroMs = 0) {
        std::filesystem::create_directories(dir_.file("src"));
        std::vector<ColourBlock> loading = {{0, 60000, 0, 0, 1}};
        if (outroMs > 0)
            loading.push_back({60000, outroMs, 1, 0, 1});
        writeColourProject(dir_.file("src/loading.demo"), 60000 + outroMs, loading);
        dir_.write("src/title.txt", std::string(title) + "\nsecond line\n");
        entries.insert(entries.end(), {"demo.demo", "title.txt", "loading.demo"});
        pack(dir_.file("data.ky"), dir_.file("src"), entries);
    }

    // Runs the player with the arguments, its sound captured in audio.raw.
    void start(const std::vector<std::string>& arguments = {"-w", "640x360", "-m", "0"},
               const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment = playerEnvironment(display_);
        environment.push_back("SDL_AUDIODRIVER=disk");
        environment.push_back("SDL_DISKAUDIOFILE=" + dir_.file("audio.raw"));
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        keyWindow_.clear();
        player_.emplace(dir_.path().string(), arguments, environment);
    }

    // Packs src/ with the music bytes as music.ogg, plays the production (red, then green) to its
    // end and returns what the program wrote on standard error.
    std::string playRedThenGreenWithMusic(const std::string& music) {
        dir_.write("src/music.ogg", music);
        packData({"music.ogg"});
        start();
        expectColour(red, startTimeout);
        expectColour(green);
        EXPECT_EQ(endAtTheProductionsEnd(), 0) << programState();
        return player_->standardError();
    }

    // The exit code of a program that plays to the production's end and ends there by itself. Its
    // end is the program's own work as its start is (its threads, its GL driver's, its files),
    // which a loaded machine slows alike: the wait for it ends when the program does, within the
    // start's bound.
    int endAtTheProductionsEnd() { return player_->exitCode(startTimeout); }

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
        player_.emplace(dir_.path().string(), std::vector<std::string>{"-w", "640x360", "-m", "0"},
                        environment);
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
            seen = screen_.pixel(screenWidth / 2, screenHeight / 2);
            for (const Colour& colour : expected) {
                if (near(seen, colour))
                    return;
            }
            if (!player_->running() || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(milliseconds(50));
        }
        FAIL() << "expected " << *expected.begin() << (expected.size() > 1 ? " or another" : "")
               << ", last seen " << seen << "; " << programState();
    }

    // Presses keys (X key names) in the player's window: the one keyWindow_ names, else the one
    // with the title once it shows, which the test follows from then on.
    void press(const std::string& keys) {
        if (!followedWindow().empty() && pressKeysIn(display_, *player_, keyWindow_, keys))
            return;
        FAIL() << "could not press " << keys << "; " << programState();
    }

    // Esc, pressed until the program has ended (see quitWithEscape): its exit code.
    int quit() { return quitWithEscape(display_, *player_, followedWindow(), stepTimeout); }

    // The window keys go to: keyWindow_, found by the title once it shows when it is empty;
    // empty when the window never showed.
    const std::string& followedWindow() {
        if (keyWindow_.empty())
            keyWindow_ = awaitWindow(display_, *player_, title, startTimeout);
        return keyWindow_;
    }

    // Whether the program still runs, and its standard error, for failure messages.
    std::string programState() {
        const std::string state =
            player_->running() ? "running"
                               : "ended with status " + std::to_string(player_->exitCode({}));
        return "program " + state + ", stderr:\n" + player_->standardError();
    }

    ScratchDirectory dir_;
    VirtualDisplay display_;
    ScreenReader screen_{display_};
    std::optional<PlayerProcess> player_;
    // The X id of the player's window that keys go to; empty: the window with the title.
    std::string keyWindow_;
};

} // namespace FrontEndTest
