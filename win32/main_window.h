#pragma once
// The player's window with its OpenGL context, made from the launcher's settings: the window class
// (named by the title), the display mode for a full-screen mode with a change of it, the window,
// its pixel format (multisampled and sRGB-capable when the driver offers them), the context and the
// swap interval.

#include "win32/launch_settings.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The process's window: all empty until createMainWindow made it and again after shutdownWindow
// (but for the mode, which stays recorded).
struct MainWindow {
    HWND window = nullptr;
    HDC deviceContext = nullptr; // the window's own (its class owns one), never released
    HGLRC context = nullptr;
    std::int32_t windowMode = windowed;
    std::int32_t samples = 0;
    bool displayModeChanged = false; // restored by the next shutdownWindow
    bool cursorHidden = false;       // shown again by the next shutdownWindow
};

const MainWindow& mainWindow();

// Makes the window (hidden for a windowed mode, shown, with the cursor hidden, for the full-screen
// modes) with its context current. Throws std::runtime_error with the failed step's text
// ("Failed to create window", "ChangeDisplaySettings: The graphics mode is not supported." and so
// on) after undoing every step it finished.
void createMainWindow(HINSTANCE instance, const LaunchSettings& settings, const std::string& title);

// Releases the context and destroys the window when they exist; restores the display mode (after a
// mode change) and shows the cursor (after a full-screen mode), once each. Harmless when nothing
// was made and when called again.
void shutdownWindow();
