#pragma once
// The command line of the player: the options it understands, read into a plain result, and the
// help text. Both are pure functions; the caller reports the errors and applies the result.

#include <cstdint>
#include <string>
#include <vector>

// The window size used when none is given (and by "-w" without a usable size).
constexpr std::uint32_t defaultWindowWidth = 1280;
constexpr std::uint32_t defaultWindowHeight = 720;

// The multisample count requested when "-m" is not given, and the largest one accepted.
constexpr std::int32_t defaultSampleCount = 4;
constexpr std::int32_t maximumSampleCount = 32;

enum class DisplayMode {
    Window,            // a plain window
    FullscreenDesktop, // full screen at the desktop's own video mode
    FullscreenVideo,   // full screen after switching the display to the window's size
};

struct PlayerOptions {
    std::int32_t samples = defaultSampleCount; // 0 asks for no multisampling
    std::uint32_t width = 0;                   // 0 while no size was given
    std::uint32_t height = 0;
    DisplayMode mode = DisplayMode::Window;
    bool srgbShader = false; // "-s": the output stage's shader instead of an sRGB frame buffer
};

struct ParsedCommandLine {
    PlayerOptions options;
    // The error texts, in the order the arguments produced them. They never stop the parse.
    std::vector<std::string> errors;
    // "-h" was met: the help text is to be printed and the program ends. Parsing stopped there,
    // so the errors and options hold only what the arguments before it gave.
    bool helpRequested = false;
};

// Reads the arguments after the program name (argv[0] is skipped).
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// The help text, each line ended by a line feed.
std::string helpText();
