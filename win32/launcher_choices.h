#pragma once
// What the launcher dialog offers and what "Run!" makes of the user's choices, without the dialog:
// the display modes in their order, the anti-aliasing entries from the driver's pixel formats,
// the audio device entries, and the settings.

#include "win32/audio_devices.h"
#include "win32/launch_settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct VideoMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t refreshRate = 0; // Hz

    bool operator==(const VideoMode& other) const {
        return width == other.width && height == other.height &&
               bitsPerPixel == other.bitsPerPixel && refreshRate == other.refreshRate;
    }
};

// The list box's first entry, selected at the start.
constexpr const char* keepVideoModeEntry = "Don't change video mode";

// The launcher's order: wide modes (16:10 or 16:9 by integer division) first, then the larger
// integer quotient width / height, width, height, depth, frequency.
bool launcherOrder(const VideoMode& a, const VideoMode& b);

// The modes the launcher lists, from those the display driver enumerates: none below 24 bits per
// pixel, each once, in launcher order; a 59 Hz mode only when the same size and depth are not
// listed at 60 Hz.
std::vector<VideoMode> launcherVideoModes(const std::vector<VideoMode>& enumerated);

// "1920x1080 @60Hz": the depth is not shown.
std::string videoModeText(const VideoMode& mode);

// The anti-aliasing combo box: "Off", then the distinct sample counts above 1 in ascending order
// ("4x"); the first count of 4 or more selected ("Off" when there is none); enabled when it holds
// a count.
struct AntiAliasingChoices {
    std::vector<std::string> entries{"Off"};
    int selected = 0;
    bool enabled = false;
};

// The attribute of a pixel format (numbered from 1), as wglGetPixelFormatAttribivARB answers;
// nothing when the query fails.
using PixelFormatAttributeQuery = std::function<std::optional<int>(int format, int attribute)>;

// The counts offered by the pixel formats (how many, asked of format 1) when the driver has
// multisampling; without it, or without a query (null), only "Off".
AntiAliasingChoices antiAliasingChoices(bool multisample, const PixelFormatAttributeQuery& query);

// The audio device combo box: "None available" for an empty list, else each device's name as a
// 256-byte buffer holds it.
std::vector<std::string> audioDeviceEntries(AudioDeviceList& devices);

// The dialog's state when "Run!" is pressed.
struct LauncherSelection {
    int videoMode = 0; // list index: 0 keeps the video mode, n > 0 is mode n - 1; -1 none
    bool fullscreen = true;
    std::vector<std::string> antiAliasingEntries{"Off"};
    int antiAliasing = 0; // combo index, -1 none
    int audioDevice = 0;  // combo index
    bool disableSrgb = false;
};

// The monitor nearest to the dialog, as GetMonitorInfoA gives it.
struct MonitorArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// What "Run!" does: the settings, or a message box text with the dialog kept open.
struct RunOutcome {
    std::optional<LaunchSettings> settings;
    std::string message; // "Please select a video mode." (a warning) or "GetMonitorInfo failed"
    bool warning = false;
};

// The settings for selection over the listed modes; monitor is asked only when the video mode is
// kept (nothing when GetMonitorInfoA fails).
RunOutcome settingsOnRun(const LauncherSelection& selection, const std::vector<VideoMode>& modes,
                         const std::function<std::optional<MonitorArea>()>& monitor);
