// The start-up decisions of the Windows front end: its keys and its failure texts.

#include "win32/startup_texts.h"
#include "win32/virtual_keys.h"
#include "win32/windows_constants.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace start_up_decisions_test {

namespace {

// The eight mapped codes must give their key. A code the player does not use must give an empty
// optional, not some default key.
TEST(VirtualKeys, ThePlayersKeys) {
    const std::pair<int, PlayerKey> cases[] = {
        {0x1B, PlayerKey::Escape},   {0x20, PlayerKey::Space}, {0x21, PlayerKey::PageUp},
        {0x22, PlayerKey::PageDown}, {0x26, PlayerKey::Up},    {0x28, PlayerKey::Down},
        {0x27, PlayerKey::Right},    {0x25, PlayerKey::Left},
    };
    for (const auto& [code, key] : cases)
        EXPECT_EQ(playerKeyOfVirtualKey(code), key) << code;
    // 0x24 lies inside the span of mapped codes, 0x20 to 0x28, so a lookup that tested a range and
    // not single codes would fail here.
    for (int other : {0x46 /* F: no full-screen toggle */, 0x0D, 0x24, 0})
        EXPECT_FALSE(playerKeyOfVirtualKey(other).has_value()) << other;
}

// startupFailureText is handed the stage alone, so it has to be called inside the handler, while
// the thrown object is still the current exception. Catching everything lets the same helper serve
// exceptions that are not derived from std::exception.
template <class Exception> std::string textFor(StartupStage stage, Exception exception) {
    try {
        throw exception;
    } catch (...) {
        return startupFailureText(stage);
    }
}

TEST(StartupTexts, StageAndException) {
    struct Case {
        StartupStage stage;
        const char* withText;
        const char* bare;
    };
    // Four stages put the exception's text on a new line. Load alone keeps it on the same line,
    // after a colon and a space.
    const Case cases[] = {
        {StartupStage::Audio, "Audio init failed:\nPortAudio: Device unavailable",
         "Audio init failed"},
        {StartupStage::SoundDevice, "Sound device init failed:\nPortAudio: Device unavailable",
         "Sound device init failed"},
        {StartupStage::Window, "Window creation failed:\nPortAudio: Device unavailable",
         "Window creation failed"},
        {StartupStage::PlayerInit, "Player init failed:\nPortAudio: Device unavailable",
         "Player init failed"},
        {StartupStage::Load, "Load failed: PortAudio: Device unavailable", "Load failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textFor(c.stage, std::runtime_error("PortAudio: Device unavailable")),
                  c.withText);
        // An int has no what() to quote, so the text must stop at the stage, with no colon left
        // hanging.
        EXPECT_EQ(textFor(c.stage, 42), c.bare);
    }
    EXPECT_STREQ(dataArchiveFailureText, "Failed to load data.ky");
    EXPECT_STREQ(srgbRefusalText, "The OpenGL driver lacks support for EXT_texture_sRGB\nand "
                                  "EXT_framebuffer_sRGB or emulation thereof.");
}

} // namespace

} // namespace start_up_decisions_test
