#pragma once
// The texts the Windows front end shows when a start-up stage fails. Each is shown at once in a
// message box, and the program ends with status 1.

#include <string>

// "data.ky" cannot be opened beside the program.
constexpr const char* dataArchiveFailureText = "Failed to load data.ky";
// The OpenGL driver can neither do the sRGB transfer nor let the output stage emulate it.
constexpr const char* srgbRefusalText =
    "The OpenGL driver lacks support for EXT_texture_sRGB\nand EXT_framebuffer_sRGB or emulation "
    "thereof.";

// The stages that report the exception that ended them.
enum class StartupStage {
    Audio,       // the PortAudio library
    SoundDevice, // the chosen output device
    Window,      // the window and its OpenGL context
    PlayerInit,  // the timer and the graphics layer
    Load,        // "demo.demo"
};

// The stage's text and the exception's text for a standard exception ("Audio init failed:\n..."
// and so on, "Load failed: ..."), the bare stage text ("Audio init failed") for any other. Call it
// inside a catch block.
std::string startupFailureText(StartupStage stage);
