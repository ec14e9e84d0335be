#pragma once
// The command line of the player: the options it understands, read into a plain result, and the
// help text. Both are pure functions; the caller reports the errors and applies the result.

#include "player/capture/frame_rate.h"
#include "player/capture/render_split.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The window size used when none is given (and by "-w" without a usable size).
constexpr std::uint32_t defaultWindowWidth = 1280;
constexpr std::uint32_t defaultWindowHeight = 720;

// The multisample count requested when "-m" is not given, and the largest one accepted.
constexpr std::int32_t defaultSampleCount = 4;
constexpr std::int32_t maximumSampleCount = 32;

// The frames a second of a capture when "--fps" is not given.
constexpr std::uint32_t defaultCaptureFps = 60;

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
    // "--capture FILE": the production is rendered frame by frame into a video file instead of
    // played; "--capture-frames DIR": into numbered PNG files and a WAV file in DIR. At most one
    // of them is set.
    std::string captureFile;
    std::string captureFramesDir;
    Kyed::FrameRate captureFps = defaultCaptureFps; // "--fps RATE"
    std::optional<int> captureQuality;              // "--crf N"; nothing: the encoder's default
    bool overwrite = false;                         // "--overwrite"
    // "--from SECONDS" and "--to SECONDS", in ms: the part of the production played or captured.
    // Without "--to" it runs to the production's end.
    std::uint64_t fromMs = 0;
    std::optional<std::uint64_t> toMs;
    // "--watch DIR": the production is played from the folder DIR (above data.ky, when there is
    // one), and every change saved there takes over at once (player/watch/); empty: not watching.
    std::string watchDir;
    // "--part K/N": the capture renders the K-th of N parts of the render (render_split.h).
    std::optional<Kyed::PartNumber> part;
    // "--join FILE PART...": the parts' files are joined into the video FILE, nothing played.
    std::string joinFile;
    std::vector<std::string> joinParts;
    bool captures() const { return !captureFile.empty() || !captureFramesDir.empty(); }
};

struct ParsedCommandLine {
    PlayerOptions options;
    // The error texts, in the order the arguments produced them. They never stop the parse.
    std::vector<std::string> errors;
    // Options given that change nothing here ("--crf" without a video capture), each said in a
    // line on standard error; the program goes on.
    std::vector<std::string> warnings;
    // "-h" was met: the help text is to be printed and the program ends. Parsing stopped there,
    // so the errors and options hold only what the arguments before it gave.
    bool helpRequested = false;
    // A capture option, "--from" or "--to" was met, usable or not: with errors the program then
    // ends instead of playing (a capture may run for hours, and a part that was not understood is
    // not played from the start).
    bool errorsEndTheProgram = false;
    // A capture option, "--part" or "--join" was met, usable or not: the run renders, in the
    // background and maybe many at once, so its errors go to standard error alone and no box waits
    // for a click.
    bool renders = false;
};

// Reads the arguments after the program name (argv[0] is skipped).
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// The help text, each line ended by a line feed.
std::string helpText();
