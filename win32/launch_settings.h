#pragma once
// The launcher's result, read by window creation and start-up.

#include <cstdint>

struct LaunchSettings {
    std::int32_t x = 0;     // window position: windowDefaultPosition for a mode in a window,
    std::int32_t y = 0;     // 0 for a mode on the full screen, the monitor's corner else
    std::int32_t width = 0; // client size: the chosen mode's, or the monitor's
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0; // the chosen mode's (0 for "Don't change video mode")
    std::int32_t refreshRate = 0;  // in Hz, likewise
    std::int32_t samples = 0;      // multisample count, 0 for "Off"
    std::int32_t audioDevice = 0;  // index into the audio device list
    std::uint8_t swapInterval = 1;
    std::uint8_t disableSrgb = 0; // 1: "Disable sRGB frame buffer" was ticked
    std::int32_t windowMode = 0;  // see WindowMode
};

enum WindowMode : std::int32_t {
    windowed = 0,
    fullscreenDesktop = 1,   // the monitor's size without a mode change
    fullscreenVideoMode = 2, // after a change of the display mode
};
