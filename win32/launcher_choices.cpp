/*
 * Works out the launcher's lists from what the display driver, the pixel formats and the audio
 * library report, and turns the user's selection into LaunchSettings. The functions keep no state
 * between calls and reach the system only through the arguments they are given. The lists and the
 * selection are tied by position: settingsOnRun reads a video mode index against the vector that
 * launcherVideoModes returned, with one extra entry in front, and reads the sample count back out
 * of the text that antiAliasingChoices made.
 */
#include "win32/launcher_choices.h"

#include "base/text.h"
#include "win32/windows_constants.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

namespace {

// Integer division lets near misses count as wide: 1366x768 gives 1366 / 16 = 85 and 768 / 9 = 85,
// so it passes. 1280x1024 gives 80 against 102 and 113, so it does not.
bool isWide(const VideoMode& mode) {
    const std::uint32_t sixteenth = mode.width / 16;
    return sixteenth == mode.height / 10 || sixteenth == mode.height / 9;
}

// 2560x1080 gives 2 and 1920x1080 gives 1. A height of 0 gives 0 instead of dividing by zero.
std::uint32_t quotient(const VideoMode& mode) {
    return mode.height == 0 ? 0 : mode.width / mode.height;
}

struct LauncherOrder {
    bool operator()(const VideoMode& a, const VideoMode& b) const { return launcherOrder(a, b); }
};

} // namespace

// Wide flag and quotient follow from the size, so two modes tie only when all four fields match.
// The sets below rely on this to drop exact duplicates and nothing else.
bool launcherOrder(const VideoMode& a, const VideoMode& b) {
    // Larger first throughout: compare b's values against a's.
    return std::make_tuple(isWide(a), quotient(a), a.width, a.height, a.bitsPerPixel,
                           a.refreshRate) > std::make_tuple(isWide(b), quotient(b), b.width,
                                                            b.height, b.bitsPerPixel,
                                                            b.refreshRate);
}

std::vector<VideoMode> launcherVideoModes(const std::vector<VideoMode>& enumerated) {
    std::set<VideoMode, LauncherOrder> listed;
    std::set<VideoMode, LauncherOrder> at59Hz;
    for (const VideoMode& mode : enumerated) {
        if (mode.bitsPerPixel < 24)
            continue;
        (mode.refreshRate == 59 ? at59Hz : listed).insert(mode);
    }
    // Runs after the whole enumeration, so the outcome does not depend on whether the driver names
    // 59 Hz or 60 Hz first. 1920x1080 at 59 Hz is dropped if the same size and depth was listed at
    // 60 Hz, and kept otherwise.
    for (const VideoMode& mode : at59Hz) {
        VideoMode at60Hz = mode;
        at60Hz.refreshRate = 60;
        if (listed.count(at60Hz) == 0)
            listed.insert(mode);
    }
    return std::vector<VideoMode>(listed.begin(), listed.end());
}

std::string videoModeText(const VideoMode& mode) {
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " @" +
           std::to_string(mode.refreshRate) + "Hz";
}

AntiAliasingChoices antiAliasingChoices(bool multisample, const PixelFormatAttributeQuery& query) {
    AntiAliasingChoices choices;
    if (!multisample || !query)
        return choices;
    // The number of formats is itself an attribute, asked of format 1. A failed query counts as 0,
    // so the loop does not run and only "Off" remains.
    const int formats = query(1, WglAttribute::numberPixelFormats).value_or(0);
    std::set<int> counts;
    for (int format = 1; format <= formats; ++format) {
        const std::optional<int> samples = query(format, WglAttribute::samples);
        if (samples && *samples > 1)
            counts.insert(*samples);
    }
    for (int count : counts) {
        // The size before push_back is the index this count is about to get. Counts 2, 4 and 8
        // select index 2, "4x". Index 0 belongs to "Off", so 0 can also mean that nothing was
        // selected yet.
        if (choices.selected == 0 && count >= 4)
            choices.selected = static_cast<int>(choices.entries.size());
        choices.entries.push_back(std::to_string(count) + "x");
    }
    choices.enabled = !counts.empty();
    return choices;
}

std::vector<std::string> audioDeviceEntries(AudioDeviceList& devices) {
    const int count = devices.count();
    if (count == 0)
        return {"None available"};
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        char name[256];
        copyTruncated(devices.name(i), name, sizeof name);
        entries.emplace_back(name);
    }
    return entries;
}

RunOutcome settingsOnRun(const LauncherSelection& selection, const std::vector<VideoMode>& modes,
                         const std::function<std::optional<MonitorArea>()>& monitor) {
    RunOutcome outcome;
    // An index equal to modes.size() is valid, because entry 0 is the "keep" entry and the last
    // mode sits one further. The test for a negative index comes first, so the cast never sees
    // one.
    if (selection.videoMode < 0 || static_cast<std::size_t>(selection.videoMode) > modes.size()) {
        outcome.message = "Please select a video mode.";
        outcome.warning = true;
        return outcome;
    }
    LaunchSettings settings;
    if (selection.videoMode == 0) {
        const std::optional<MonitorArea> area = monitor();
        if (!area) {
            outcome.message = "GetMonitorInfo failed";
            return outcome;
        }
        settings.x = area->left;
        settings.y = area->top;
        settings.width = area->right - area->left;
        settings.height = area->bottom - area->top;
        settings.windowMode = selection.fullscreen ? fullscreenDesktop : windowed;
    } else {
        const VideoMode& mode = modes[static_cast<std::size_t>(selection.videoMode - 1)];
        settings.width = static_cast<std::int32_t>(mode.width);
        settings.height = static_cast<std::int32_t>(mode.height);
        settings.bitsPerPixel = static_cast<std::int32_t>(mode.bitsPerPixel);
        settings.refreshRate = static_cast<std::int32_t>(mode.refreshRate);
        settings.x = settings.y = selection.fullscreen ? 0 : windowDefaultPosition;
        settings.windowMode = selection.fullscreen ? fullscreenVideoMode : windowed;
    }
    const int antiAliasing = selection.antiAliasing;
    // Index 0 ("Off"), -1 (no selection) and an index past the entries leave samples at 0. "4x"
    // loses its last character and becomes 4.
    if (antiAliasing > 0 &&
        static_cast<std::size_t>(antiAliasing) < selection.antiAliasingEntries.size()) {
        // The entry's text without its "x".
        std::string count = selection.antiAliasingEntries[static_cast<std::size_t>(antiAliasing)];
        // An entry can be empty, and pop_back on an empty string is undefined. atoi then yields 0.
        if (!count.empty())
            count.pop_back();
        settings.samples = std::atoi(count.c_str());
    }
    settings.audioDevice = selection.audioDevice;
    settings.swapInterval = 1;
    settings.disableSrgb = selection.disableSrgb ? 1 : 0;
    outcome.settings = settings;
    return outcome;
}
