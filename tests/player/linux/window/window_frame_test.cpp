// The helper prepares for the frame buffer the player's window will have: its hidden window has
// the player's size once the display mode is on (the desktop's, not turned, in full screen on the
// desktop) and the player's multisampling.

#include "player/linux/window/window_frame.h"

#include <gtest/gtest.h>

#include <optional>

namespace window_frame_test {

namespace {

// Builds the options of one row. Only the four fields that bear on the frame are set; the others
// keep the defaults of PlayerOptions.
PlayerOptions optionsOf(std::uint32_t width, std::uint32_t height, std::int32_t samples,
                        DisplayMode mode) {
    PlayerOptions options;
    options.width = width;
    options.height = height;
    options.samples = samples;
    options.mode = mode;
    return options;
}

TEST(WindowFrame, TheHelpersIsThePlayersOnceItsDisplayModeIsOn) {
    const DesktopSize desktop{1920, 1080};
    const struct {
        const char* name;
        PlayerOptions options;
        // Without a value the desktop's size cannot be told, and the helper falls back to the
        // player's size: 640x360 in that row.
        std::optional<DesktopSize> desktop;
        // The size comes from the options, and 0x0 there stands for the default of 1280x720.
        WindowFrame player;
        WindowFrame helper;
    } table[] = {
        {"a window",
         optionsOf(640, 360, 8, DisplayMode::Window),
         desktop,
         {640, 360, 8},
         {640, 360, 8}},
        {"a window of the default size without multisampling",
         optionsOf(0, 0, 0, DisplayMode::Window),
         desktop,
         {1280, 720, 0},
         {1280, 720, 0}},
        {"full screen on the desktop",
         optionsOf(640, 360, 2, DisplayMode::FullscreenDesktop),
         desktop,
         {640, 360, 2},
         {1920, 1080, 2}},
        {"full screen on a desktop whose size cannot be told",
         optionsOf(640, 360, 2, DisplayMode::FullscreenDesktop),
         std::nullopt,
         {640, 360, 2},
         {640, 360, 2}},
        {"full screen at the window's video mode",
         optionsOf(800, 600, 4, DisplayMode::FullscreenVideo),
         desktop,
         {800, 600, 4},
         {800, 600, 4}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const WindowFrame player = playerWindowFrame(row.options);
        // Compared through WindowFrame's own equality, so the numbers are streamed by hand to show
        // what came out.
        EXPECT_TRUE(player == row.player)
            << player.width << "x" << player.height << " " << player.samples;
        // The size changes only for full screen on a desktop of known size: 640x360 becomes
        // 1920x1080, still with 2 samples.
        const WindowFrame helper = helperWindowFrame(row.options, row.desktop);
        EXPECT_TRUE(helper == row.helper)
            << helper.width << "x" << helper.height << " " << helper.samples;
        // Holds in each row: the desktop can replace the size but has no say in the multisampling.
        EXPECT_EQ(helper.samples, player.samples);
    }
}

} // namespace

} // namespace window_frame_test
