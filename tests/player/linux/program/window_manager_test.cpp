// The player program under a window manager: the window as Openbox keeps it when the `f` key
// toggles full screen, when "-f" asks for full screen at a size of its own, when the window manager
// resizes it and when it closes it politely while the demo loads. Each test runs its own window
// manager on its own virtual display, reads the window's geometry and EWMH state as the window
// manager sets them, and the picture on screenshots. Last, full screen on a display where no
// window manager runs.

#include "effect/nodes/color/rgb_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "player/project/project.h"
#include "tests/player/linux/program/player_program_fixture.h"
#include "tests/player/linux/program/screen_rows.h"
#include "tests/player/linux/program/window_manager.h"
#include "tools/make_sample/project_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace window_manager_test {

namespace {

using namespace FrontEndTest;

// The window the tests ask for, wherever the window manager places it.
constexpr int windowWidth = 320;
constexpr int windowHeight = 180;
const std::vector<std::string> windowArguments = {"-w", "320x180", "-m", "0"};

const Box screen{0, 0, 640, 360};
const char* const fullscreenState = "_NET_WM_STATE_FULLSCREEN";

// A demo too long to end while a test watches it (each case watches it for seconds, at most a
// minute or so on a loaded machine), and no longer: its loading evaluates every millisecond of it,
// which a sanitized player pays by the minute.
constexpr std::uint64_t longDemoMs = 180000;

// The player's window and the screen, read on screenshots.
class PlayerOnScreen : public PlayerProgramFixture {
protected:
    // The player's window, once it has its title; the test follows it from then on: keys go to
    // it, whatever else may carry the title meanwhile.
    std::string playerWindow() {
        if (followedWindow().empty())
            ADD_FAILURE() << "the player's window did not show; " << programState();
        return keyWindow_;
    }

    // Waits until every row holds on one screenshot; otherwise reports the rows that failed on
    // the last one.
    void expectScreen(const std::vector<Row>& rows, milliseconds timeout = stepTimeout) {
        std::optional<Screenshot> shot;
        const auto allHold = [&] {
            shot.emplace(screen_.take());
            for (const Row& row : rows) {
                if (!mismatch(row, *shot).empty())
                    return false;
            }
            return true;
        };
        if (eventually(allHold, timeout))
            return;
        for (const Row& row : rows) {
            const std::string seen = mismatch(row, *shot);
            if (!seen.empty())
                ADD_FAILURE() << row.what << ": " << seen;
        }
        ADD_FAILURE() << programState();
    }

    // Esc ends the program with status 0 and nothing on standard error.
    void expectQuitByEscape() {
        EXPECT_EQ(quit(), 0) << player_->standardError();
        EXPECT_EQ(player_->standardError(), "");
    }
};

class PlayerUnderWindowManager : public PlayerOnScreen {
protected:
    // Waits until the window manager keeps the window at box (any place when onlySize is set),
    // in full screen or not.
    void expectWindow(const std::string& window, const Box& box, bool fullscreen,
                      bool onlySize = false) {
        std::optional<Box> seen;
        const bool kept = eventually(
            [&] {
                seen = windowBox(display_, window);
                const bool placed =
                    seen && (onlySize ? seen->width == box.width && seen->height == box.height
                                      : *seen == box);
                return placed && hasState(display_, window, fullscreenState) == fullscreen;
            },
            stepTimeout);
        if (!kept)
            ADD_FAILURE() << "expected the window " << (fullscreen ? "in" : "out of")
                          << " full screen at " << box << ", seen " << (seen ? *seen : Box{})
                          << "; " << programState();
    }

    WindowManager windowManager_{display_};
};

// The picture drawn at a size of its own and scaled to the window: the program's output, run in
// the optimised build (the window's own handling is tested under the window manager above).
class PlayerDrawingAtASize : public PlayerUnderWindowManager {};

// An X server where no window manager runs, as a party machine may have: nobody carries out
// full-screen requests there.
class PlayerWithoutWindowManager : public PlayerOnScreen {};

// Rows of a picture in colour filling picture, inside area, with black bars over the rest of it.
std::vector<Row> pictureIn(const Box& area, const Box& picture, const Colour& colour) {
    // One pixel off every edge: the rows say where the picture is, not how its edges round.
    std::vector<Row> rows = {
        shows(0, "the picture",
              {picture.x + 1, picture.y + 1, picture.width - 2, picture.height - 2}, colour)};
    for (const Box& bar : around(area, picture, 1))
        rows.push_back(shows(0, "a black bar", bar, black));
    return rows;
}

// One window, as a user keeps it: the f key toggles full screen and back, and resized by the window
// manager it letterboxes the picture.
TEST_F(PlayerUnderWindowManager, TheFKeyTogglesFullScreenAndAResizedWindowLetterboxesThePicture) {
    makeData(longDemoMs, {{0, longDemoMs, 0, 1, 0}});
    start(windowArguments);
    const std::string window = playerWindow();
    ASSERT_FALSE(window.empty());
    expectColour(green, startTimeout);
    const std::optional<Box> windowed = windowBox(display_, window);
    ASSERT_TRUE(windowed);
    ASSERT_EQ(windowed->width, windowWidth);
    ASSERT_EQ(windowed->height, windowHeight);
    {
        SCOPED_TRACE("f: full screen and back");
        press("f");
        expectWindow(window, screen, true);
        expectScreen(pictureIn(screen, screen, green));

        press("f");
        expectWindow(window, *windowed, false);
        // The screen around the window, beyond the window manager's frame, shows no picture.
        std::vector<Row> rows = {shows(0, "the window", *windowed, green)};
        for (const Box& outside : around(screen, *windowed, 2))
            rows.push_back(lacks(0, "outside the window", outside, green));
        expectScreen(rows);
    }

    struct Case {
        const char* what;
        int width, height;
        Box picture; // inside the window
    };
    const Case cases[] = {
        {"wider: bars left and right", 400, 150, {67, 0, 266, 150}},
        {"taller: bars above and below", 240, 240, {0, 52, 240, 135}},
        {"of the picture's aspect: no bars", 352, 198, {0, 0, 352, 198}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resizeWindow(display_, window, c.width, c.height);
        expectWindow(window, {0, 0, c.width, c.height}, false, true);
        const std::optional<Box> area = windowBox(display_, window);
        ASSERT_TRUE(area);
        const Box picture{area->x + c.picture.x, area->y + c.picture.y, c.picture.width,
                          c.picture.height};
        expectScreen(pictureIn(*area, picture, green));
    }
    expectQuitByEscape();
}

// A red frame with a white outline one frame pixel thick: a box of half size (1.2, 0.5) around
// the centre, in units of half the frame's height. Its top side runs a quarter of the frame's
// height below the frame's top.
void writeOutlineProject(const std::string& path) {
    using namespace Kyed::Effect;
    Kyed::Project project;
    project.setAspectRatio(16, 9);
    project.setLength(longDemoMs);
    SampleProduction::ProjectBuilder build(project);
    Node* frame = build.node("draw-seq");
    Node* background = build.node("rgb");
    Node* outline = build.node("progress.simple");
    build.connect(frame, SeqNodeSlots::sequence, background);
    build.connect(frame, SeqNodeSlots::sequence, outline);
    build.setFloat(background, RgbNodeSlots::red, 1);
    build.setVector(outline, SimpleProgressNodeSlots::halfSize, {1.2f, 0.5f});
    build.setHsv(outline, SimpleProgressNodeSlots::outline, {0, 0, 1});
    build.setFloat(outline, SimpleProgressNodeSlots::fraction, 0); // no fill
    build.place(build.channel("frame"), build.effect("frame", frame, frame), 0, longDemoMs);
    build.finish();
    Kyen::DirectFileSystem fileSystem;
    Kyed::Project::save(project, path, 1, "", fileSystem);
}

// The rows of the screen, in the column through the picture's centre, that the outline's top
// side covers: white mixed into the red enough to raise green above a quarter.
int outlineThickness(const Screenshot& shot, const Box& picture) {
    const int column = picture.x + picture.width / 2;
    int rows = 0;
    for (int y = picture.y + 2; y < picture.y + picture.height / 2; ++y)
        rows += shot.pixel(column, y).green > 64;
    return rows;
}

TEST_F(PlayerDrawingAtASize, FullScreenAtASizeDrawsAtThatSizeScaledToTheScreen) {
    struct Case {
        std::vector<std::string> arguments;
        bool fullscreen;
        // Screen pixels per frame pixel: the frame is drawn at a size of its own and scaled.
        int scale;
        // The window's size out of full screen: the size given, or 1280x720 without one.
        int windowedWidth, windowedHeight;
    };
    const Case cases[] = {
        {{"-f", "160x90"}, true, 4, 160, 90},
        {{"-w", "320x180", "-f"}, true, 2, 320, 180}, // "-f" keeps the size given before it
        {{"-f", "160x90", "-w", "320x180"}, false, 1, 320, 180}, // the last mode counts
        {{"-f"}, true, 1, 1280, 720},                            // drawn at the screen's size
    };
    std::filesystem::create_directories(dir_.file("src"));
    writeOutlineProject(dir_.file("src/demo.demo"));
    packData({});
    for (const Case& c : cases) {
        std::string arguments;
        for (const std::string& a : c.arguments)
            arguments += " " + a;
        SCOPED_TRACE(arguments);
        std::vector<std::string> withoutMultisampling = c.arguments;
        withoutMultisampling.insert(withoutMultisampling.end(), {"-m", "0"});
        start(withoutMultisampling);
        const std::string window = playerWindow();
        ASSERT_FALSE(window.empty());
        if (c.fullscreen)
            expectWindow(window, screen, true);
        else
            expectWindow(window, {0, 0, c.windowedWidth, c.windowedHeight}, false, true);
        const std::optional<Box> picture = windowBox(display_, window);
        ASSERT_TRUE(picture);

        // The red frame fills the window (its corners are red), and a line one frame pixel thick
        // covers one screen row, or, scaled up with linear filtering, more than scale rows and
        // at most twice as many.
        const std::vector<Row> corners = {
            shows(0, "top left", {picture->x + 1, picture->y + 1, 4, 4}, red),
            shows(0, "bottom right",
                  {picture->x + picture->width - 5, picture->y + picture->height - 5, 4, 4}, red)};
        int thickness = 0;
        const bool scaled = eventually(
            [&] {
                const Screenshot shot = screen_.take();
                for (const Row& row : corners) {
                    if (!mismatch(row, shot).empty())
                        return false;
                }
                thickness = outlineThickness(shot, *picture);
                return c.scale == 1 ? thickness == 1
                                    : thickness > c.scale && thickness <= 2 * c.scale;
            },
            // The window shows while the demo loads: its picture comes after the load.
            startTimeout);
        EXPECT_TRUE(scaled) << "the outline covers " << thickness << " rows at scale " << c.scale
                            << "; " << programState();

        if (c.fullscreen) {
            press("f");
            expectWindow(window, {0, 0, c.windowedWidth, c.windowedHeight}, false, true);
        }
        expectQuitByEscape();
    }
}

TEST_F(PlayerUnderWindowManager, ClosingTheWindowWhileLoadingEndsTheProgramQuietly) {
    // A demo of many effects takes seconds to load: long enough for the test to stop the program
    // while the loading screen shows, and to have the window manager close the window meanwhile.
    // Its end is cut off, so that its load can only fail ("load failed", status 1) unless the
    // close ends it first.
    std::vector<ColourBlock> blocks;
    for (std::uint64_t i = 0; i < 30000; ++i)
        blocks.push_back({i * 10, 10, 1, 0, 0});
    std::filesystem::create_directories(dir_.file("src"));
    writeColourProject(dir_.file("src/demo.demo"), blocks.size() * 10, blocks);
    const std::string demo = PlayerProcess::fileText(dir_.file("src/demo.demo"));
    dir_.write("src/demo.demo", demo.substr(0, demo.size() - 64));
    packData({});
    start(windowArguments);
    const std::string window = playerWindow();
    ASSERT_FALSE(window.empty());
    expectColour(blue, startTimeout); // the loading screen
    player_->freeze();
    ASSERT_NO_FATAL_FAILURE(expectColour(blue, milliseconds(0)))
        << "the load ended before the test could stop the program";

    // The window manager answers requests in turn: once it has maximised the window, it has sent
    // the window WM_DELETE_WINDOW, which waits for the program.
    askToClose(display_, window);
    askToAddState(display_, window, "maximized_vert");
    EXPECT_TRUE(eventually(
        [&] { return hasState(display_, window, "_NET_WM_STATE_MAXIMIZED_VERT"); }, stepTimeout));
    player_->thaw();

    // The load stops at its next progress report, and the program shuts down in order with
    // nothing to report.
    EXPECT_EQ(player_->exitCode(startTimeout), 0) << player_->standardError();
    EXPECT_EQ(player_->standardError(), "");
}

TEST_F(PlayerWithoutWindowManager, FullScreenFillsTheScreenAndTheFKeyTogglesIt) {
    makeData(longDemoMs, {{0, longDemoMs, 0, 1, 0}});
    {
        SCOPED_TRACE("full screen, the default");
        start({"-m", "0"});
        ASSERT_FALSE(playerWindow().empty());
        // The window shows while the demo loads: its picture comes after the load.
        expectScreen(pictureIn(screen, screen, green), startTimeout);
        expectQuitByEscape();
    }
    SCOPED_TRACE("a window, full screen and back");
    start(windowArguments);
    ASSERT_FALSE(playerWindow().empty());
    // Placed by SDL in the screen's centre.
    const Box windowed{(screen.width - windowWidth) / 2, (screen.height - windowHeight) / 2,
                       windowWidth, windowHeight};
    expectScreen(pictureIn(screen, windowed, green), startTimeout);
    press("f");
    expectScreen(pictureIn(screen, screen, green));
    press("f");
    expectScreen(pictureIn(screen, windowed, green));
    expectQuitByEscape();
}

} // namespace

} // namespace window_manager_test
