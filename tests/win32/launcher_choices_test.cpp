/*
 * Checks how a launcher turns what the system reports into lists to choose from, and a user's
 * choices into launch settings or a message. Video modes, pixel format answers and the monitor's
 * area come in as plain values and lambdas, and audio devices from a scripted PortAudio, so no
 * dialog is opened. A selection holds positions in those lists, which makes the order of the
 * entries part of the contract. Position 0 of the video modes means keeping the current mode, so a
 * listed mode is found one place further on.
 */
#include "win32/launcher_choices.h"

#include "tests/win32/scripted_port_audio.h"
#include "win32/windows_constants.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace launcher_choices_test {

namespace {

// The colour depth is appended because the displayed text leaves it out: two modes that differ
// only in depth would otherwise look the same here.
std::vector<std::string> texts(const std::vector<VideoMode>& modes) {
    std::vector<std::string> result;
    for (const VideoMode& mode : modes)
        result.push_back(videoModeText(mode) + "/" + std::to_string(mode.bitsPerPixel));
    return result;
}

TEST(LauncherVideoModes, FilterOrderAnd59Hz) {
    struct Case {
        const char* name;
        std::vector<VideoMode> enumerated;
        std::vector<std::string> listed;
    };
    // A 59 Hz mode is dropped only beside a 60 Hz mode of the same size and depth. In the long row
    // the wide modes come first, so 640x200 stands before 1280x1024 although it is much smaller.
    // Among modes of one size the higher refresh rate leads, 75 Hz before 60 Hz. A refresh rate of
    // 0 is kept and shown as it is.
    const Case cases[] = {
        {"59 Hz beside 60 Hz is dropped",
         {{1920, 1080, 32, 59}, {1920, 1080, 32, 60}},
         {"1920x1080 @60Hz/32"}},
        {"59 Hz alone stays", {{1920, 1080, 32, 59}}, {"1920x1080 @59Hz/32"}},
        {"59 Hz stays beside 60 Hz at another depth",
         {{1920, 1080, 24, 60}, {1920, 1080, 32, 59}},
         {"1920x1080 @59Hz/32", "1920x1080 @60Hz/24"}},
        {"two depths: 32 first, the same text twice",
         {{1280, 720, 24, 60}, {1280, 720, 32, 60}},
         {"1280x720 @60Hz/32", "1280x720 @60Hz/24"}},
        {"below 24 bits and repeats are left out",
         {{1280, 720, 16, 60}, {1280, 720, 8, 0}, {1280, 720, 32, 0}, {1280, 720, 32, 0}},
         {"1280x720 @0Hz/32"}},
        {"wide first, then quotient, width, height, depth, frequency",
         {{1024, 768, 32, 60},
          {1280, 1024, 32, 60},
          {1366, 768, 32, 60},
          {1280, 800, 32, 60},
          {1920, 1200, 32, 60},
          {1920, 1080, 32, 60},
          {1920, 1080, 32, 75},
          {640, 200, 32, 60},
          {800, 600, 32, 60}},
         {"1920x1200 @60Hz/32", "1920x1080 @75Hz/32", "1920x1080 @60Hz/32", "1366x768 @60Hz/32",
          "1280x800 @60Hz/32", "640x200 @60Hz/32", "1280x1024 @60Hz/32", "1024x768 @60Hz/32",
          "800x600 @60Hz/32"}},
        {"nothing usable", {{1024, 768, 16, 60}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(launcherVideoModes(c.enumerated)), c.listed);
    }
}

TEST(AntiAliasingChoices, CountsFromThePixelFormats) {
    struct Case {
        const char* name;
        bool multisample;
        // The answer to the query for the number of formats; nullopt plays a query that fails,
        // here as in the samples below.
        std::optional<int> formats;
        std::map<int, std::optional<int>> samples; // per format; missing: 0
        std::vector<std::string> entries;
        int selected;
        bool enabled;
    };
    // In the first row formats 1 to 6 report 0, 8, 2, 4, 4 and 1 samples. Counts below 2 are
    // dropped, repeats merged and the rest sorted, which gives 2x, 4x and 8x after "Off". The
    // first count of at least 4 is preselected, here entry 2. With 2x alone no count reaches 4, so
    // "Off" is selected, yet the choice stays enabled; it is disabled only when "Off" is the sole
    // entry.
    const Case cases[] = {
        {"2, 4 and 8",
         true,
         6,
         {{1, 0}, {2, 8}, {3, 2}, {4, 4}, {5, 4}, {6, 1}},
         {"Off", "2x", "4x", "8x"},
         2,
         true},
        {"2 alone", true, 3, {{1, 2}, {2, 2}}, {"Off", "2x"}, 0, true},
        {"16 and 6: the first of 4 or more",
         true,
         2,
         {{1, 16}, {2, 6}},
         {"Off", "6x", "16x"},
         1,
         true},
        {"failed sample queries", true, 2, {{1, std::nullopt}, {2, 4}}, {"Off", "4x"}, 1, true},
        {"no format count", true, std::nullopt, {{1, 4}}, {"Off"}, 0, false},
        {"single-sampled formats only", true, 2, {{1, 1}, {2, 0}}, {"Off"}, 0, false},
        {"no multisample extension", false, 6, {{1, 4}}, {"Off"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int queries = 0;
        // Stands in for the pixel format query. The number of formats is answered only when asked
        // through format 1, so asking through another format looks like a failure.
        const auto query = [&](int format, int attribute) -> std::optional<int> {
            ++queries;
            if (attribute == WglAttribute::numberPixelFormats)
                return format == 1 ? c.formats : std::nullopt;
            // Besides the number of formats, only the sample count may be asked for.
            EXPECT_EQ(attribute, WglAttribute::samples);
            const auto it = c.samples.find(format);
            return it == c.samples.end() ? std::optional<int>(0) : it->second;
        };
        const AntiAliasingChoices choices = antiAliasingChoices(c.multisample, query);
        EXPECT_EQ(choices.entries, c.entries);
        EXPECT_EQ(choices.selected, c.selected);
        EXPECT_EQ(choices.enabled, c.enabled);
        // Without the extension nothing may be queried at all, even though this row's data would
        // offer 4x.
        if (!c.multisample) {
            EXPECT_EQ(queries, 0);
        }
    }
    // A missing query function leaves only "Off", even when multisampling is reported.
    EXPECT_EQ(antiAliasingChoices(true, nullptr).entries, std::vector<std::string>{"Off"});
}

TEST(AudioDeviceEntries, NamesOrNoneAvailable) {
    ScriptedPortAudio api;
    {
        // The scope ends this list before the devices are added: a list keeps the devices it found
        // first, so the second half needs a new one.
        AudioDeviceList devices(api);
        EXPECT_EQ(audioDeviceEntries(devices), std::vector<std::string>{"None available"});
    }
    api.devices = {ScriptedPortAudio::device("Speakers"),
                   ScriptedPortAudio::device(std::string(300, 'n'))};
    api.hostApis = {"MME", "Windows WASAPI"};
    AudioDeviceList devices(api);
    // The limit applies to the whole entry, host API included: the 5 bytes of "MME: " leave 250
    // for a name of 300.
    EXPECT_EQ(audioDeviceEntries(devices),
              (std::vector<std::string>{"MME: Speakers", "MME: " + std::string(250, 'n')}))
        << "a name is cut to 255 bytes";
}

TEST(SettingsOnRun, FromTheSelection) {
    const std::vector<VideoMode> modes = {{1920, 1080, 32, 60}, {1280, 720, 24, 75}};
    // Left, top, right and bottom, for a monitor to the left of the origin. The expected size
    // follows as 0 - (-1920) = 1920 by 1300 - 100 = 1200.
    const MonitorArea monitor{-1920, 100, 0, 1300};
    // 16x stands where 8x might be expected, so entry 3 gives 16 samples only if the number is
    // read from the entry's text and not worked out from its position.
    const std::vector<std::string> antiAliasing = {"Off", "2x", "4x", "16x"};
    struct Case {
        const char* name;
        LauncherSelection selection;
        LaunchSettings expected;
    };
    auto selection = [&](int mode, bool fullscreen, int aa, int audio, bool disableSrgb) {
        LauncherSelection s;
        s.videoMode = mode;
        s.fullscreen = fullscreen;
        s.antiAliasingEntries = antiAliasing;
        s.antiAliasing = aa;
        s.audioDevice = audio;
        s.disableSrgb = disableSrgb;
        return s;
    };
    const std::int32_t def = windowDefaultPosition;
    // Keeping the mode takes position and size from the monitor and leaves depth and refresh rate
    // at 0, in a window too. A chosen mode brings its own size, depth and rate, and starts at 0, 0
    // in full screen or at the default position in a window. Mode 1 is modes[0], 1920x1080. In the
    // last row an anti-aliasing selection of -1 becomes 0 samples, while an audio device of -1 is
    // passed on unchanged.
    const Case cases[] = {
        {"keep the mode, full screen",
         selection(0, true, 2, 0, false),
         {-1920, 100, 1920, 1200, 0, 0, 4, 0, 1, 0, fullscreenDesktop}},
        {"keep the mode in a window",
         selection(0, false, 0, 1, true),
         {-1920, 100, 1920, 1200, 0, 0, 0, 1, 1, 1, windowed}},
        {"a mode, full screen",
         selection(1, true, 3, 2, false),
         {0, 0, 1920, 1080, 32, 60, 16, 2, 1, 0, fullscreenVideoMode}},
        {"a mode in a window",
         selection(2, false, 1, 0, false),
         {def, def, 1280, 720, 24, 75, 2, 0, 1, 0, windowed}},
        {"no anti-aliasing selection",
         selection(2, false, -1, -1, false),
         {def, def, 1280, 720, 24, 75, 0, -1, 1, 0, windowed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = settingsOnRun(c.selection, modes, [&] { return monitor; });
        ASSERT_TRUE(outcome.settings.has_value());
        const LaunchSettings& s = *outcome.settings;
        const LaunchSettings& e = c.expected;
        EXPECT_EQ(s.x, e.x);
        EXPECT_EQ(s.y, e.y);
        EXPECT_EQ(s.width, e.width);
        EXPECT_EQ(s.height, e.height);
        EXPECT_EQ(s.bitsPerPixel, e.bitsPerPixel);
        EXPECT_EQ(s.refreshRate, e.refreshRate);
        EXPECT_EQ(s.samples, e.samples);
        EXPECT_EQ(s.audioDevice, e.audioDevice);
        // Compared with a constant because nothing in the selection affects it.
        EXPECT_EQ(s.swapInterval, 1);
        EXPECT_EQ(s.disableSrgb, e.disableSrgb);
        EXPECT_EQ(s.windowMode, e.windowMode);
        EXPECT_TRUE(outcome.message.empty());
    }
}

// An outcome holds either settings or a message. The counter shows when the monitor is asked for,
// as it runs on through all three calls.
TEST(SettingsOnRun, MessagesKeepTheDialogOpen) {
    const std::vector<VideoMode> modes = {{1920, 1080, 32, 60}};
    LauncherSelection none;
    none.videoMode = -1;
    int monitorCalls = 0;
    const auto noMonitor = [&]() -> std::optional<MonitorArea> {
        ++monitorCalls;
        return std::nullopt;
    };
    // No mode selected is the user's to correct, so the message is a warning, and it is given
    // before the monitor is queried.
    RunOutcome outcome = settingsOnRun(none, modes, noMonitor);
    EXPECT_FALSE(outcome.settings.has_value());
    EXPECT_EQ(outcome.message, "Please select a video mode.");
    EXPECT_TRUE(outcome.warning);
    EXPECT_EQ(monitorCalls, 0);

    // Left at its defaults, the selection keeps the current mode. That needs the monitor's area,
    // so a failed query ends in an error and not a warning.
    LauncherSelection keep;
    outcome = settingsOnRun(keep, modes, noMonitor);
    EXPECT_FALSE(outcome.settings.has_value());
    EXPECT_EQ(outcome.message, "GetMonitorInfo failed");
    EXPECT_FALSE(outcome.warning);

    LauncherSelection mode;
    mode.videoMode = 1;
    EXPECT_TRUE(settingsOnRun(mode, modes, noMonitor).settings.has_value());
    EXPECT_EQ(monitorCalls, 1) << "a chosen mode needs no monitor";
}

} // namespace

} // namespace launcher_choices_test
