#pragma once
// The launcher: a modal dialog (resource 102) in which the user chooses the display mode, full
// screen, anti-aliasing, the audio device and whether the sRGB frame buffer may be used, offering
// only what the display driver, the OpenGL driver and PortAudio list.

#include "win32/launch_settings.h"

#include <windows.h>

#include <string>

// Runs the dialog captioned with title. True when the user pressed "Run!": settings then holds the
// choices. False for "Quit", the close box or a dialog that could not be made (settings untouched).
bool showLauncher(HINSTANCE instance, const std::string& title, LaunchSettings& settings);

// The dialog's procedure.
INT_PTR CALLBACK LauncherDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
