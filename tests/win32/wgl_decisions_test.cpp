// The WGL decisions: the extension table, the attribute lists and the order of the pixel-format
// requests, and the display-change texts.

#include "win32/display_change.h"
#include "win32/pixel_format_choice.h"
#include "win32/wgl_extensions.h"
#include "win32/windows_constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wgl_decisions_test {

namespace {

// Sets every flag, so that a test can copy the result and clear just the function it wants absent.
WglEntryPoints allResolved() {
    return {true, true, true, true, true, true, true};
}

// Turns a table into names in index order. Expected lists therefore follow the feature numbers,
// whatever order the extension string had.
std::vector<std::string> offered(const WglExtensionTable& table) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < wglExtensionCount; ++i) {
        if (table[i])
            names.push_back(wglExtensionName(i));
    }
    return names;
}

// An index past the last name, such as 43 or 1000, gives an empty string and not null, so callers
// may use the result as a C string without a check.
TEST(WglExtensions, NamesByFeatureNumber) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "WGL_3DL_stereo_control"},
        {3, "WGL_ARB_create_context"},
        {7, "WGL_ARB_framebuffer_sRGB"},
        {9, "WGL_ARB_multisample"},
        {11, "WGL_ARB_pixel_format"},
        {19, "WGL_EXT_framebuffer_sRGB"},
        {25, "WGL_EXT_swap_control"},
        {33, "WGL_NV_DX_interop"},
        {42, "WGL_OML_sync_control"},
        {43, ""},
        {1000, ""},
    };
    for (const auto& [index, name] : cases)
        EXPECT_STREQ(wglExtensionName(index), name) << index;
}

// An entry is set when its name stands in the string as a whole word and, for the extensions whose
// functions are cleared below, when that function was resolved too.
TEST(WglExtensions, ReadFromTheExtensionString) {
    struct Case {
        const char* name;
        const char* extensions;
        WglEntryPoints resolved;
        std::vector<std::string> expected;
    };
    WglEntryPoints noChooser = allResolved();
    noChooser.choosePixelFormat = false;
    WglEntryPoints noContext = allResolved();
    noContext.createContextAttribs = false;
    WglEntryPoints noInterval = allResolved();
    noInterval.swapInterval = false;
    // The driver string below also names WGL_WINE_pixel_format_passthrough, which is absent here:
    // a name without an entry in the table is passed over.
    const std::vector<std::string> wine = {"WGL_ARB_create_context",   "WGL_ARB_extensions_string",
                                           "WGL_ARB_multisample",      "WGL_ARB_pixel_format",
                                           "WGL_EXT_framebuffer_sRGB", "WGL_EXT_swap_control"};
    const char* wineString = "WGL_ARB_create_context WGL_ARB_extensions_string "
                             "WGL_ARB_multisample WGL_ARB_pixel_format WGL_EXT_framebuffer_sRGB "
                             "WGL_EXT_swap_control WGL_WINE_pixel_format_passthrough";
    // In the prefix row the first word begins with WGL_ARB_pixel_format and the second is the
    // beginning of WGL_ARB_multisample. A substring search would wrongly accept the first, a
    // comparison cut to the word's length the second.
    const Case cases[] = {
        {"clean", wineString, allResolved(), wine},
        {"repeats and extra white space",
         "  WGL_ARB_multisample\tWGL_ARB_create_context  WGL_ARB_multisample\n"
         "WGL_ARB_pixel_format WGL_EXT_framebuffer_sRGB   WGL_EXT_swap_control "
         "WGL_ARB_extensions_string WGL_ARB_pixel_format ",
         allResolved(), wine},
        {"prefixes do not count", "WGL_ARB_pixel_format_floatX WGL_ARB_multi", allResolved(), {}},
        {"empty", "", allResolved(), {}},
        {"pixel format without its chooser",
         wineString,
         noChooser,
         {"WGL_ARB_create_context", "WGL_ARB_extensions_string", "WGL_ARB_multisample",
          "WGL_EXT_framebuffer_sRGB", "WGL_EXT_swap_control"}},
        {"create context without its function",
         "WGL_ARB_create_context WGL_ARB_multisample",
         noContext,
         {"WGL_ARB_multisample"}},
        {"swap control without its function", "WGL_EXT_swap_control", noInterval, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WglExtensionTable table;
        // Entry 40 is in none of the expected lists, so if it survived the reading, offered()
        // would return one name too many.
        table.set(40, true); // a reading replaces every entry
        readWglExtensions(c.extensions, c.resolved, table);
        EXPECT_EQ(offered(table), c.expected);
    }
}

// Null and empty differ: an empty string clears the table, as the case above shows, while null
// leaves it as it was. Both a fresh table and one with entry 9 already set are tried, since a
// fresh one alone could not tell keeping from clearing.
TEST(WglExtensions, NoExtensionStringLeavesTheTable) {
    WglExtensionTable table;
    readWglExtensions(nullptr, allResolved(), table);
    EXPECT_EQ(table, WglExtensionTable());
    table.set(9, true);
    readWglExtensions(nullptr, allResolved(), table);
    EXPECT_TRUE(table.has(WglExtension::ArbMultisample));
}

// The sRGB capability needs just one of two extensions: the first reading offers the EXT name
// alone, the second the ARB name alone. The capabilities are taken from the table again after the
// second reading.
TEST(WglExtensions, Capabilities) {
    WglExtensionTable table;
    readWglExtensions("WGL_ARB_pixel_format WGL_EXT_framebuffer_sRGB WGL_EXT_swap_control",
                      allResolved(), table);
    const WglCapabilities capabilities = WglCapabilities::of(table);
    EXPECT_TRUE(capabilities.pixelFormat);
    EXPECT_FALSE(capabilities.multisample);
    EXPECT_TRUE(capabilities.srgbFramebuffer);
    EXPECT_FALSE(capabilities.createContext);
    EXPECT_TRUE(capabilities.swapControl);
    readWglExtensions("WGL_ARB_framebuffer_sRGB", allResolved(), table);
    EXPECT_TRUE(WglCapabilities::of(table).srgbFramebuffer);
}

// The list is a flat run of key and value pairs closed by a single 0, so an empty list is {0} and
// two pairs take five numbers. Setting a known key changes its value in place and keeps the order
// of the pairs.
TEST(WglAttribList, SetReplacesOrAppendsBeforeTheTerminator) {
    WglAttribList list;
    EXPECT_EQ(list.values(), std::vector<std::int32_t>{0});
    list.set(0x2001, 1);
    list.set(0x2042, 4);
    EXPECT_EQ(list.values(), (std::vector<std::int32_t>{0x2001, 1, 0x2042, 4, 0}));
    list.set(0x2042, 8);
    // Here 0x2027 comes to stand at index 1, a value position. The next call must look at even
    // positions only, find no such key and append the pair 0x2027, 5 before the 0.
    list.set(0x2001, 0x2027); // a value equal to a later key is not taken for a key
    list.set(0x2027, 5);
    EXPECT_EQ(list.values(), (std::vector<std::int32_t>{0x2001, 0x2027, 0x2042, 8, 0x2027, 5, 0}));
    EXPECT_EQ(list.data(), list.values().data());
}

TEST(WglAttribList, BaseList) {
    using namespace WglAttribute;
    // The order counts as well as the content, since the whole vector is compared. Sample and sRGB
    // attributes are not part of the base; a request adds them.
    EXPECT_EQ(
        basePixelFormatAttributes().values(),
        (std::vector<std::int32_t>{drawToWindow, 1, supportOpenGl, 1, doubleBuffer, 1, acceleration,
                                   fullAcceleration, pixelType, typeRgba, depthBits, 16, 0}));
}

// A chooser that answers each request by what it asks for, and logs the requests.
struct ScriptedChooser {
    bool srgbFormats = true;       // formats that can do the sRGB transfer exist
    int maxSamples = 4;            // the largest sample count offered (0: none)
    bool srgbAnswersFalse = false; // the sRGB-only request returns FALSE with a format
    std::vector<std::string> requests;

    // The format number returned encodes the request, so a test can tell from it which one won:
    // 100 for sRGB or 200 for plain, plus the sample count. 104 is thus sRGB with 4 samples.
    PixelFormatAnswer operator()(const WglAttribList& list) {
        bool srgb = false;
        int samples = 0;
        const auto& v = list.values();
        // Steps over whole pairs and tests keys alone for the terminator, so a value of 0 does not
        // end the walk early.
        for (std::size_t i = 0; v[i] != 0; i += 2) {
            if (v[i] == WglAttribute::framebufferSrgbCapable)
                srgb = true;
            if (v[i] == WglAttribute::samples)
                samples = v[i + 1];
        }
        requests.push_back(std::string(srgb ? "srgb" : "plain") +
                           (samples ? "+" + std::to_string(samples) : ""));
        // The call itself succeeds but matches nothing: format 0 and a count of 0. With maxSamples
        // at -1 even a request for 0 samples ends here.
        if ((srgb && !srgbFormats) || samples > maxSamples)
            return {true, 0, 0};
        const int format = (srgb ? 100 : 200) + samples;
        if (srgb && samples == 0 && srgbAnswersFalse)
            return {false, format, 0};
        return {true, format, 1};
    }
};

// Requests go from sRGB with samples to plain with samples, then sRGB alone, then plain alone, and
// stop at the first that yields a format. Steps whose capability is missing, or that need samples
// when none are asked for, are left out.
TEST(PixelFormatChoice, RequestOrder) {
    struct Case {
        const char* name;
        WglCapabilities capabilities;
        int samples;
        ScriptedChooser chooser;
        std::vector<std::string> requests;
        int format;
        bool srgb;
    };
    const WglCapabilities all{true, true, true, true, true};
    WglCapabilities noSrgb = all;
    noSrgb.srgbFramebuffer = false;
    WglCapabilities noMultisample = all;
    noMultisample.multisample = false;
    ScriptedChooser plain;
    ScriptedChooser noSrgbFormats;
    noSrgbFormats.srgbFormats = false;
    ScriptedChooser falseButFormat;
    falseButFormat.srgbAnswersFalse = true;
    ScriptedChooser nothing;
    nothing.srgbFormats = false;
    // Together with srgbFormats off, this refuses all four kinds of request, so the full order
    // shows in the log.
    nothing.maxSamples = -1;
    // Multisampling ranks above sRGB: at 4x without sRGB formats, "srgb+4" is refused and
    // "plain+4" gives 204, so "srgb" is not asked. At 8x both multisampled requests exceed the
    // limit of 4, and "srgb" then gives 100.
    const Case cases[] = {
        {"4x: multisampled sRGB", all, 4, plain, {"srgb+4"}, 104, true},
        {"8x: single-sampled sRGB", all, 8, plain, {"srgb+8", "plain+8", "srgb"}, 100, true},
        {"8x without an sRGB extension", noSrgb, 8, plain, {"plain+8", "plain"}, 200, false},
        {"4x without an sRGB extension", noSrgb, 4, plain, {"plain+4"}, 204, false},
        {"4x, no sRGB format", all, 4, noSrgbFormats, {"srgb+4", "plain+4"}, 204, false},
        {"anti-aliasing without multisample", noMultisample, 4, plain, {"srgb"}, 100, true},
        {"off", all, 0, plain, {"srgb"}, 100, true},
        {"a FALSE sRGB answer with a format counts", all, 0, falseButFormat, {"srgb"}, 100, true},
        {"no sRGB format", all, 0, noSrgbFormats, {"srgb", "plain"}, 200, false},
        {"nothing at all", all, 2, nothing, {"srgb+2", "plain+2", "srgb", "plain"}, 0, false},
    };
    // Each case is taken by value because the chooser writes its log into itself, and the array is
    // const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        int legacyCalls = 0;
        // std::ref keeps the log in c.chooser; a copied chooser would take its requests with it.
        // The legacy lambda counts its calls, which must stay at 0 even in the last case, where no
        // request finds a format.
        const PixelFormatChoice choice = choosePixelFormat(
            c.capabilities, c.samples, std::ref(c.chooser), [&] { return ++legacyCalls; });
        EXPECT_EQ(c.chooser.requests, c.requests);
        EXPECT_EQ(choice.format, c.format);
        EXPECT_EQ(choice.srgbFramebufferAllowed, c.srgb);
        EXPECT_EQ(legacyCalls, 0);
    }
}

// Without the extension, neither the 8 samples nor the sRGB capability has an effect: the scripted
// chooser is not asked, the legacy number is passed on and sRGB stays off.
TEST(PixelFormatChoice, WithoutThePixelFormatExtensionTheLegacyChooserDecides) {
    ScriptedChooser chooser;
    WglCapabilities capabilities{false, true, true, true, true};
    const PixelFormatChoice choice =
        choosePixelFormat(capabilities, 8, std::ref(chooser), [] { return 7; });
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_EQ(choice.format, 7);
    EXPECT_FALSE(choice.srgbFramebufferAllowed);
}

// Zero means success and gives no text. Codes outside the known set, below it (-7) or above it
// (2), share one fallback text.
TEST(DisplayChange, FailureTexts) {
    const std::pair<long, const char*> cases[] = {
        {1, "ChangeDisplaySettings: The computer must be restarted for the graphics mode to work."},
        {-1, "ChangeDisplaySettings: The display driver failed to set the specified graphics "
             "mode."},
        {-2, "ChangeDisplaySettings: The graphics mode is not supported."},
        {-3, "ChangeDisplaySettings: Unable to write settings to the registry."},
        {-4, "ChangeDisplaySettings: Invalid flags"},
        {-5, "ChangeDisplaySettings: Invalid parameter"},
        {-6, "ChangeDisplaySettings: The settings change was unsuccessful because the system is "
             "DualView capable."},
        {-7, "Invalid video mode"},
        {2, "Invalid video mode"},
    };
    EXPECT_FALSE(displayChangeFailure(0).has_value());
    // value_or turns an unexpected empty result into a readable mismatch, where value() would
    // throw and end the loop.
    for (const auto& [result, text] : cases)
        EXPECT_EQ(displayChangeFailure(result).value_or("<none>"), text) << result;
}

} // namespace

} // namespace wgl_decisions_test
