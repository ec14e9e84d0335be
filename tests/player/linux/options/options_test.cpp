/*
 * Runs argument lists through parseCommandLine and compares the options, errors and warnings it
 * returns with written-out expectations, then checks wording and layout of helpText. Four tables
 * (display, capture, encoding and time span) feed parameterised suites, where a row becomes a test
 * of its own; the later groups loop over a local table inside one test. Either way a row's
 * arguments are put after a program name, parsed afresh and the result's fields compared with the
 * row's. Where messages are compared, they are compared whole and in order, so rewording or
 * reordering them in the parser means changing them here too. Several help tests pick lines by
 * fixed index, so a line added to the help shifts what they look at.
 */
#include "player/linux/options/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace options_test {

namespace {

// One command line and the display options expected from it. Rows are filled by position, so a new
// field belongs at the end, with a default, or every row has to change.
struct OptionCase {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    // Expected after limiting to 0 to 32; 4 is what stays when no usable number was given.
    std::int32_t samples;
    // Width and height are both 0 where no size applies, as for the desktop mode without a size; a
    // window without a usable size expects 1280x720 instead.
    std::uint32_t width;
    std::uint32_t height;
    DisplayMode mode;
    bool srgbShader;
    std::vector<std::string> errors;
    // Defaulted so that only the rows that ask for help need to name it.
    bool help = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.name;
}

// Short names for the modes keep most rows of the table on one line.
const DisplayMode window = DisplayMode::Window;
const DisplayMode desktop = DisplayMode::FullscreenDesktop;
const DisplayMode video = DisplayMode::FullscreenVideo;
// An error expected by more than one row is written once here; those that quote the size given are
// spelled out in their rows.
const char* const msaaError = "--msaa requires a numerical argument";
const char* const vidmodeError = "--vidmode requires a WIDTHxHEIGHT argument";

// A value of the wrong form is left to be read as an option: -w foo gives a 1280x720 window and
// then reports foo. A size of the right form with a zero in it is consumed and named in one error,
// and -v then keeps the mode set before it. For -m a leading number is enough (8x gives 8), and -1
// is taken as a number and raised to 0, while -s is not a number and still acts as an option. Help
// stops the parsing, so -y after -h is not reported, and it leaves window mode set without any -w.
const OptionCase optionCases[] = {
    {"NoArguments", {}, 4, 0, 0, desktop, false, {}},
    {"MsaaCappedAt32", {"-m", "64"}, 32, 0, 0, desktop, false, {}},
    {"MsaaNegativeGivesZero", {"--msaa", "-1"}, 0, 0, 0, desktop, false, {}},
    {"MsaaTrailingCharactersIgnored", {"-m", "8x"}, 8, 0, 0, desktop, false, {}},
    {"MsaaPlusSignAndSpaces", {"-m", "  +2"}, 2, 0, 0, desktop, false, {}},
    {"MsaaHugeNumberSaturatesToNegative",
     {"-m", "99999999999999999999999"},
     0,
     0,
     0,
     desktop,
     false,
     {}},
    {"MsaaLastArgument", {"-m"}, 4, 0, 0, desktop, false, {msaaError}},
    {"MsaaNotANumberConsumesNothing", {"-m", "-s"}, 4, 0, 0, desktop, true, {msaaError}},
    {"SrgbShaderLongForm", {"--srgb-shader"}, 4, 0, 0, desktop, true, {}},
    {"WindowWithSize", {"-w", "800x600"}, 4, 800, 600, window, false, {}},
    {"WindowTrailingCharactersIgnored", {"--window", "800x600x"}, 4, 800, 600, window, false, {}},
    {"WindowAlone", {"-w"}, 4, 1280, 720, window, false, {}},
    {"WindowWithWordLeavesItAsOption",
     {"-w", "foo"},
     4,
     1280,
     720,
     window,
     false,
     {"Unrecognized option: foo"}},
    {"WindowWithZeroWidth",
     {"-w", "0x600"},
     4,
     1280,
     720,
     window,
     false,
     {"--window: 0x600 is not a usable size: the width and the height must be 1 or more"}},
    {"WindowOfZeroByZero",
     {"--window", "0x0", "-m", "2"},
     2,
     1280,
     720,
     window,
     false,
     {"--window: 0x0 is not a usable size: the width and the height must be 1 or more"}},
    {"FullscreenWithZeroHeight",
     {"-f", "640x0"},
     4,
     0,
     0,
     desktop,
     false,
     {"--fullscreen: 640x0 is not a usable size: the width and the height must be 1 or more"}},
    {"WindowWithOneNumber",
     {"-w", "800"},
     4,
     1280,
     720,
     window,
     false,
     {"Unrecognized option: 800"}},
    {"FullscreenWithSize", {"-f", "800x600"}, 4, 800, 600, desktop, false, {}},
    {"FullscreenKeepsEarlierSize", {"-w", "800x600", "-f"}, 4, 800, 600, desktop, false, {}},
    {"FullscreenAloneIsDesktopSized", {"--fullscreen"}, 4, 0, 0, desktop, false, {}},
    {"WindowAfterFullscreen", {"-f", "-w", "640x360"}, 4, 640, 360, window, false, {}},
    {"Vidmode", {"-v", "1024x768"}, 4, 1024, 768, video, false, {}},
    {"VidmodeAlone", {"--vidmode"}, 4, 0, 0, desktop, false, {vidmodeError}},
    {"VidmodeZeroSizeKeepsModeAndIsNamed",
     {"-w", "-v", "1x0"},
     4,
     1280,
     720,
     window,
     false,
     {"--vidmode: 1x0 is not a usable size: the width and the height must be 1 or more"}},
    {"VidmodeWordKeepsModeAndConsumesNothing",
     {"-w", "-v", "big"},
     4,
     1280,
     720,
     window,
     false,
     {vidmodeError, "Unrecognized option: big"}},
    {"UnknownOptionsReportedInOrder",
     {"-x", "--msaa=2", "-m", "0"},
     0,
     0,
     0,
     desktop,
     false,
     {"Unrecognized option: -x", "Unrecognized option: --msaa=2"}},
    {"HelpStopsAfterEarlierErrors",
     {"-x", "-h", "-y"},
     4,
     0,
     0,
     window,
     false,
     {"Unrecognized option: -x"},
     true},
    {"HelpLongFormKeepsEarlierOptions",
     {"-m", "2", "--help", "-w"},
     2,
     0,
     0,
     window,
     false,
     {},
     true},
    {"HelpAsValueOfWindowIsHelp", {"-w", "-h"}, 4, 1280, 720, window, false, {}, true},
};

// Adds nothing to the base: it ties the parameter type to a suite name of its own, which keeps
// this table's tests apart from the other tables'.
class OptionParsing : public ::testing::TestWithParam<OptionCase> {};

// The row's name becomes the last part of the test's name. GoogleTest demands that such names are
// unique within the table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, OptionParsing, ::testing::ValuesIn(optionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OptionParsing, GivesTheOptionsAndErrors) {
    const OptionCase& c = GetParam();
    // The first element stands for the program's name and must not be read as an option: the row
    // without arguments expects no errors.
    std::vector<const char*> argv = {"player"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The vector has no null pointer after its last element, unlike the argv of main, so the count
    // is the only bound the parser gets. Rows ending in an option that wants a value, such as a
    // lone -m, exercise that edge.
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.options.samples, c.samples);
    EXPECT_EQ(parsed.options.width, c.width);
    EXPECT_EQ(parsed.options.height, c.height);
    EXPECT_EQ(parsed.options.mode, c.mode);
    EXPECT_EQ(parsed.options.srgbShader, c.srgbShader);
    // Compares the number, the order and the full text of the errors, so an empty list in a row
    // also asserts that nothing was complained about.
    EXPECT_EQ(parsed.errors, c.errors);
    EXPECT_EQ(parsed.helpRequested, c.help);
}

// One command line and the capture expected from it. An empty file or folder means that none was
// accepted, and it must not be a null pointer, since the test reads its first character.
struct CaptureCase {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    const char* file;
    const char* folder;
    // A whole number stands for itself, a pair for numerator and denominator: {25, 2} is 12.5
    // frames a second. Refused or missing rates expect the default, 60.
    Kyed::FrameRate fps;
    std::vector<std::string> errors;
};

void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.name;
}

// The same message answers a missing, malformed or out-of-range rate, so the rows tell these cases
// apart only by their arguments.
const char* const fpsError = "--fps requires a rate above 0 and up to 1000: a whole number, a "
                             "decimal (29.97) or a fraction (30000/1001)";

// The first capture stands and a later one is refused: after --capture a.mp4 --capture b.mp4 the
// file is still a.mp4. The upper bound is included, so 1000 passes while 1000.5 and 1001 leave the
// rate at 60. Decimals become exact fractions, 12.5 being 25/2, but the NTSC rates are recognised
// by their usual short forms: 29.97 gives 30000/1001, not 2997/100, and 23.976 gives 24000/1001.
const CaptureCase captureCases[] = {
    {"NoCapture", {"-w", "640x360"}, "", "", 60, {}},
    {"VideoFile", {"--capture", "out.mp4"}, "out.mp4", "", 60, {}},
    {"Frames", {"--capture-frames", "frames", "--fps", "25"}, "", "frames", 25, {}},
    {"VideoAndFramesRefused",
     {"--capture-frames", "d", "--capture", "f.mkv"},
     "",
     "d",
     60,
     {"--capture does not go with --capture-frames: one capture a run"}},
    {"TwoVideosRefused",
     {"--capture", "a.mp4", "--capture", "b.mp4"},
     "a.mp4",
     "",
     60,
     {"--capture does not go with a second --capture: one capture a run"}},
    {"FpsBeforeCapture", {"--fps", "30", "--capture", "a.mp4"}, "a.mp4", "", 30, {}},
    {"CaptureWithoutFile", {"--capture"}, "", "", 60, {"--capture requires a file argument"}},
    {"FramesWithEmptyFolder",
     {"--capture-frames", ""},
     "",
     "",
     60,
     {"--capture-frames requires a folder argument"}},
    {"FpsZero", {"--capture", "a.mp4", "--fps", "0"}, "a.mp4", "", 60, {fpsError}},
    {"FpsTooLarge", {"--fps", "1001"}, "", "", 60, {fpsError}},
    {"FpsLargest", {"--fps", "1000"}, "", "", 1000, {}},
    {"FpsMissing", {"--fps"}, "", "", 60, {fpsError}},
    {"FpsNotANumberConsumesNothing", {"--fps", "-s"}, "", "", 60, {fpsError}},
    {"FpsDecimal", {"--fps", "12.5"}, "", "", {25, 2}, {}},
    {"FpsFraction", {"--fps", "30000/1001"}, "", "", {30000, 1001}, {}},
    {"FpsNtscDecimal", {"--fps", "29.97"}, "", "", {30000, 1001}, {}},
    {"FpsNtscFilm", {"--fps", "23.976"}, "", "", {24000, 1001}, {}},
    {"FpsBelowOne", {"--fps", "1/2"}, "", "", {1, 2}, {}},
    {"FpsDecimalTooLarge", {"--fps", "1000.5"}, "", "", 60, {fpsError}},
    {"FpsMalformedIsConsumed", {"--fps", "29,97", "-s"}, "", "", 60, {fpsError}},
};

class CaptureOptionParsing : public ::testing::TestWithParam<CaptureCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, CaptureOptionParsing, ::testing::ValuesIn(captureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CaptureOptionParsing, GivesTheCaptureAndErrors) {
    const CaptureCase& c = GetParam();
    std::vector<const char*> argv = {"player"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.options.captureFile, c.file);
    EXPECT_EQ(parsed.options.captureFramesDir, c.folder);
    EXPECT_EQ(parsed.options.captureFps, c.fps);
    // The expectation is derived from the row: a capture is on when either name was accepted. It
    // therefore stays on in the rows where a second capture was refused, and is off after a
    // --capture without a file.
    EXPECT_EQ(parsed.options.captures(), c.file[0] != '\0' || c.folder[0] != '\0');
    EXPECT_EQ(parsed.errors, c.errors);
}

// One command line and the encoding settings expected from it.
struct EncodingCase {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    // Empty when no usable --crf was given. That differs from 0, which is a valid quality, so a
    // plain number with a zero default could not express it.
    std::optional<int> quality;
    bool overwrite;
    std::vector<std::string> errors;
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const crfError = "--crf requires a number from 0 to 51";

// Out-of-range qualities are refused, not limited as -m is: 52 leaves the quality unset. A
// malformed 18.5 is still consumed, since the row expects no second error and the --overwrite
// after it takes effect. A value starting with a dash is not consumed, so -1 gives two errors, the
// second for -1 read as an option.
const EncodingCase encodingCases[] = {
    {"Defaults", {"--capture", "a.mp4"}, std::nullopt, false, {}},
    {"Crf", {"--crf", "23"}, 23, false, {}},
    {"CrfLossless", {"--crf", "0"}, 0, false, {}},
    {"CrfLargest", {"--crf", "51"}, 51, false, {}},
    {"CrfTheLastWins", {"--crf", "10", "--crf", "30"}, 30, false, {}},
    {"CrfTooLarge", {"--crf", "52"}, std::nullopt, false, {crfError}},
    {"CrfHuge", {"--crf", "99999999999"}, std::nullopt, false, {crfError}},
    {"CrfDecimal", {"--crf", "18.5", "--overwrite"}, std::nullopt, true, {crfError}},
    {"CrfMissing", {"--crf"}, std::nullopt, false, {crfError}},
    {"CrfNegativeConsumesNothing",
     {"--crf", "-1"},
     std::nullopt,
     false,
     {crfError, "Unrecognized option: -1"}},
    {"Overwrite", {"--overwrite", "--capture", "a.mp4"}, std::nullopt, true, {}},
};

class EncodingOptionParsing : public ::testing::TestWithParam<EncodingCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, EncodingOptionParsing, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EncodingOptionParsing, GivesTheQualityOverwriteAndErrors) {
    const EncodingCase& c = GetParam();
    std::vector<const char*> argv = {"player"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Compares optionals, so an unset quality matches only std::nullopt and never a quality of 0.
    EXPECT_EQ(parsed.options.captureQuality, c.quality);
    EXPECT_EQ(parsed.options.overwrite, c.overwrite);
    EXPECT_EQ(parsed.errors, c.errors);
}

// One command line and the part of the production expected from it, in milliseconds although the
// options are given in seconds.
struct SpanCase {
    const char* name;
    std::vector<const char*> arguments; // after the program name
    // 0, the start, when no usable --from was given.
    std::uint64_t fromMs;
    // Empty when no usable --to was given, which keeps that case distinct from an end at 0.
    std::optional<std::uint64_t> toMs;
    std::vector<std::string> errors;
};

void PrintTo(const SpanCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const fromError = "--from requires a time in seconds, such as 90 or 83.5";
const char* const toError = "--to requires a time in seconds, such as 90 or 83.5";
// Said for equal times too, since a part from 10 to 10 would be empty.
const char* const orderError = "--to must be later than --from";

// Times are rounded to the nearest millisecond: 1.2345 s is 1234.5 ms and gives 1235, 2.00049 s is
// 2000.49 ms and gives 2000. Up to ten digits of seconds are accepted, and 9999999999.9999 rounds
// up to 10000000000000 ms, which needs more than 32 bits. The two times are compared whichever
// option comes first, and both keep their values when the order is wrong. A malformed 1:30 is
// consumed, so the options after it are read as usual, while -5 is left and reported as an option.
const SpanCase spanCases[] = {
    {"None", {"-w", "640x360"}, 0, std::nullopt, {}},
    {"FromAndTo", {"--from", "12", "--to", "83.5", "--capture", "a.mp4"}, 12000, 83500, {}},
    {"ToAlone", {"--to", "0.04"}, 0, 40, {}},
    {"DecimalsRoundToTheMillisecond", {"--from", "1.2345", "--to", "2.00049"}, 1235, 2000, {}},
    {"PointFirstOrLast", {"--from", ".25", "--to", "5."}, 250, 5000, {}},
    {"TheLastOneCounts", {"--from", "3", "--from", "1"}, 1000, std::nullopt, {}},
    {"ToBeforeFrom", {"--from", "10", "--to", "5"}, 10000, 5000, {orderError}},
    {"ToAtFrom", {"--to", "10", "--from", "10.0"}, 10000, 10000, {orderError}},
    {"MinutesAreNoTime", {"--from", "1:30", "-m", "2"}, 0, std::nullopt, {fromError}},
    {"NegativeIsNoTime", {"--to", "-5"}, 0, std::nullopt, {toError, "Unrecognized option: -5"}},
    {"Missing", {"--from"}, 0, std::nullopt, {fromError}},
    {"Empty", {"--to", ""}, 0, std::nullopt, {toError}},
    {"PointAlone", {"--to", "."}, 0, std::nullopt, {toError}},
    {"TrailingCharacters", {"--from", "5s"}, 0, std::nullopt, {fromError}},
    {"TenDigitsOfSeconds", {"--to", "9999999999.9999"}, 0, std::uint64_t{10000000000000}, {}},
    {"ElevenDigitsOfSeconds", {"--to", "10000000000"}, 0, std::nullopt, {toError}},
};

class SpanOptionParsing : public ::testing::TestWithParam<SpanCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, SpanOptionParsing, ::testing::ValuesIn(spanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SpanOptionParsing, GivesThePartAndErrors) {
    const SpanCase& c = GetParam();
    std::vector<const char*> argv = {"player"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.options.fromMs, c.fromMs);
    EXPECT_EQ(parsed.options.toMs, c.toMs);
    EXPECT_EQ(parsed.errors, c.errors);
}

// The options of a capture that change nothing are each said once; the program goes on.
TEST(CommandLine, CaptureOptionsThatChangeNothingAreSaidToBeIgnored) {
    // The wordings differ by which options give each setting a use: --overwrite also counts with
    // --join, the other two only with a capture.
    const std::string fps = "--fps is ignored: it is an option of --capture and --capture-frames";
    const std::string crf = "--crf is ignored: it is an option of --capture and --capture-frames";
    const std::string overwrite =
        "--overwrite is ignored: it is an option of --capture, --capture-frames and --join";
    // Applies when the capture is of frames, where --crf has no effect but --fps and --overwrite
    // do.
    const std::string crfOfFrames = "--crf is ignored: PNG frames have no quality to set";
    // An option counts as given even when its value was refused, so --crf 99 without a capture is
    // still said to be ignored. In the row with both kinds of capture the video came first and
    // stands, so its --crf has a use and no warning is expected.
    const struct {
        std::vector<const char*> arguments;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--fps", "30", "--crf", "20", "--overwrite", "-w"}, {fps, crf, overwrite}},
        {{"--crf", "99"}, {crf}},
        {{"--from", "3", "--fps", "30"}, {fps}},
        {{"--capture", "a.mp4", "--fps", "30", "--crf", "20", "--overwrite"}, {}},
        {{"--crf", "20", "--capture-frames", "frames", "--overwrite", "--fps", "30"},
         {crfOfFrames}},
        {{"--capture", "a.mp4", "--crf", "20", "--capture-frames", "frames"}, {}},
        {{"-w", "640x360"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ParsedCommandLine parsed =
            parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // Only the warnings are compared, though some rows cause errors as well. The label is the
        // first argument, which several rows share, so the printed lists are what tells those rows
        // apart.
        EXPECT_EQ(parsed.warnings, c.warnings) << c.arguments.front();
    }
}

// Errors end the program (instead of a live play) once a capture or a part was asked for, usable
// or not; other option errors are reported and the player plays. A capture, a part or a join
// renders: its errors are said on standard error alone, never in a box.
TEST(CommandLine, ErrorsEndTheProgramOnlyWithACaptureOrAPart) {
    // The two flags differ for a span alone: --to 3 makes errors end the program but renders
    // nothing, while a capture, a part or a join sets both.
    const struct {
        std::vector<const char*> arguments;
        // Says what an error would do, not that there was one: it is true for a faultless --to 3
        // and false for --fps 0, which has an error.
        bool ends;
        bool renders;
    } cases[] = {
        {{"-m", "x"}, false, false},     {{"-w", "0x0"}, false, false},
        {{"--capture"}, true, true},     {{"-m", "x", "--capture-frames", "d"}, true, true},
        {{"--to", "3"}, true, false},    {{"--from", "x"}, true, false},
        {{"--part", "5/4"}, true, true}, {{"--join", "j.mp4"}, true, true},
        {{"--fps", "0"}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ParsedCommandLine parsed =
            parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.errorsEndTheProgram, c.ends) << c.arguments[0];
        EXPECT_EQ(parsed.renders, c.renders) << c.arguments[0];
    }
}

// Splits text at its line feeds. A final line feed ends the last line and adds no empty one, but a
// blank line does count: "a\n\n" gives "a" and "". The line count and the last entry of the key
// table below depend on this.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

TEST(CommandLine, WatchTakesTheFolderThatFollows) {
    // The argument after --watch is taken as the folder whatever it starts with, so -w there sets
    // no window mode; only a missing or empty one is an error. Of two folders the last wins,
    // unlike two captures, where the first stands.
    const struct {
        std::vector<const char*> arguments;
        std::string folder;
        std::vector<std::string> errors;
    } cases[] = {
        {{"--watch", "production"}, "production", {}},
        {{"--watch", "-w"}, "-w", {}}, // a folder's name may start with a dash
        {{"--watch", "a", "--watch", "b"}, "b", {}},
        {{"--watch"}, "", {"--watch requires a folder argument"}},
        {{"--watch", ""}, "", {"--watch requires a folder argument"}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ParsedCommandLine parsed =
            parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(parsed.options.watchDir, c.folder) << c.arguments.size();
        EXPECT_EQ(parsed.errors, c.errors) << c.arguments.size();
        // Holds for the rows with an error too: a --watch without a folder still lets the player
        // play.
        EXPECT_FALSE(parsed.errorsEndTheProgram);
    }
    // Kept apart from the table because the capture turns the expectation round: here the error
    // ends the program.
    const char* const withCapture[] = {"player", "--watch", "production", "--capture", "a.mp4"};
    // The count is that of the elements in withCapture and has to change with them.
    const ParsedCommandLine parsed = parseCommandLine(5, withCapture);
    EXPECT_EQ(parsed.errors, std::vector<std::string>{"--watch does not go with a capture"});
    EXPECT_TRUE(parsed.errorsEndTheProgram);
}

// Covers the options for rendering in pieces: --part picks one piece of a capture, --join names
// the file to write and the pieces to make it from.
TEST(CommandLine, PartTakesKOfNWithACaptureAndJoinTakesTheFileAndItsParts) {
    const std::string partError = "--part requires K/N, the K-th of N parts (such as 2/4; N at "
                                  "most 999)";
    const struct {
        std::vector<const char*> arguments;
        // K as given, counted from 1; empty when the part was refused. N is checked only through
        // the errors.
        std::optional<std::uint32_t> index;
        std::string joinFile;
        // Arguments that are not options are collected as parts even after another option:
        // --overwrite between p1.mkv and p2.mkv does not end the list.
        std::vector<std::string> joinParts;
        std::vector<std::string> errors;
    } cases[] = {
        {{"--capture", "a.mp4", "--part", "2/4"}, 2, "", {}, {}},
        {{"--capture-frames", "f", "--part", "999/999"}, 999, "", {}, {}},
        // K/N in form with a number out of bounds: the fault named.
        {{"--capture", "a.mp4", "--part", "0/4"},
         std::nullopt,
         "",
         {},
         {"--part 0/4: the parts count from 1"}},
        {{"--capture", "a.mp4", "--part", "5/4"},
         std::nullopt,
         "",
         {},
         {"--part 5/4: 5 is more than 4, the number of parts"}},
        {{"--capture", "a.mp4", "--part", "1/1000"},
         std::nullopt,
         "",
         {},
         {"--part 1/1000: 1000 parts are more than 999, the most a render is split into"}},
        {{"--capture", "a.mp4", "--part", "1/0"},
         std::nullopt,
         "",
         {},
         {"--part 1/0: the number of parts, N, must be 1 or more"}},
        // Of another form: the option's form said.
        {{"--capture", "a.mp4", "--part", "1/10000"}, std::nullopt, "", {}, {partError}},
        {{"--capture", "a.mp4", "--part", "2"}, std::nullopt, "", {}, {partError}},
        {{"--capture", "a.mp4", "--part"}, std::nullopt, "", {}, {partError}},
        {{"--part", "1/2"}, 1, "", {}, {"--part is an option of --capture and --capture-frames"}},
        {{"--join", "a.mp4", "p1.mkv", "p2.mkv"}, std::nullopt, "a.mp4", {"p1.mkv", "p2.mkv"}, {}},
        {{"--join", "a.mp4", "p1.mkv", "--overwrite", "p2.mkv"},
         std::nullopt,
         "a.mp4",
         {"p1.mkv", "p2.mkv"},
         {}},
        {{"--join", "a.mp4"},
         std::nullopt,
         "a.mp4",
         {},
         {"--join requires the parts after the file's name"}},
        {{"--join"}, std::nullopt, "", {}, {"--join requires the file to write and the parts"}},
        {{"--join", "a.mp4", "p.mkv", "--capture", "b.mp4"},
         std::nullopt,
         "a.mp4",
         {"p.mkv"},
         {"--join does not go with a capture or --watch"}},
    };
    // The rows tell two kinds of bad part apart. Up to 1/1000 the numbers are read and the one out
    // of bounds is named, whereas 1/10000, with five digits, no longer counts as K/N and gets the
    // general message.
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ParsedCommandLine parsed =
            parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // The row with --join alone has no second argument, hence the size check before the index.
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "");
        // Turns the optional part into an optional index, so that a refused part and an expected
        // std::nullopt compare equal and the part is read only when there is one.
        EXPECT_EQ(parsed.options.part ? std::optional<std::uint32_t>(parsed.options.part->index)
                                      : std::nullopt,
                  c.index);
        EXPECT_EQ(parsed.options.joinFile, c.joinFile);
        EXPECT_EQ(parsed.options.joinParts, c.joinParts);
        EXPECT_EQ(parsed.errors, c.errors);
        // True for the faultless rows too, since each row asks for a capture, a part or a join.
        EXPECT_TRUE(parsed.errorsEndTheProgram);
        // The row that joins with --overwrite shows that the option has a use there and is not
        // reported as ignored.
        EXPECT_TRUE(parsed.warnings.empty());
    }
}

TEST(HelpText, EveryLineEndsWithALineFeed) {
    const std::string text = helpText();
    // Has to end the test on failure: back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, 9), "Options:\n");
    // The t is the last letter of the key table's final line, "Go to the start"; the first line
    // feed ends that line and the second makes the blank one.
    EXPECT_EQ(text.substr(text.size() - 3), "t\n\n") << "ends with the key table and a blank line";
}

TEST(HelpText, NamesTheDefaultsAndIndentsTheVidmodeLinesByFive) {
    const std::vector<std::string> text = lines(helpText());
    // Guards the fixed indexes below, which count from 0, and so ends the test on failure. The 101
    // lines include the closing blank one. When the help gains or loses a line, this number and
    // the indexes after that place move together, as does the start of the key table in the last
    // test.
    ASSERT_EQ(text.size(), 101u);
    EXPECT_EQ(text[5], "  -m <samples>, --msaa <samples> (0-32, default: 4)");
    EXPECT_EQ(text[16],
              "      Display in a window of the specified size (or 1280x720 if unspecified)");
    EXPECT_EQ(text[17], "      instead of fullscreen.");
    EXPECT_EQ(text[26], "     Switch display to specified video mode and draw fullscreen.");
    EXPECT_EQ(text[27], "     May not work on all systems.");
    // From here on the checks are of option headings, which pin where each paragraph starts and
    // the order the options are listed in.
    EXPECT_EQ(text[29], "  --capture <FILE>");
    EXPECT_EQ(text[38], "  --capture-frames <DIR>");
    EXPECT_EQ(text[42], "  --fps <RATE> (default: 60)");
    EXPECT_EQ(text[48], "  --crf <N> (0-51, default: 18, 31 in .webm)");
    EXPECT_EQ(text[52], "  --overwrite");
    EXPECT_EQ(text[57], "  --part <K/N>");
    EXPECT_EQ(text[66], "  --join <FILE> <PART>...");
    EXPECT_EQ(text[72], "  --from <SECONDS>, --to <SECONDS>");
    EXPECT_EQ(text[78], "  --watch <DIR>");
}

// What an option's paragraph says of its bounds and its uses, as the README's table says it.
TEST(HelpText, SaysTheBoundsAndUsesOfTheOptions) {
    const std::string text = helpText();
    // The expected phrases contain the help's own line breaks and indents, so rewrapping a
    // paragraph can fail a row although its words are unchanged.
    const struct {
        const char* heading;
        const char* says;
    } cases[] = {
        {"  --overwrite\n", "of a capture or of a\n      join (--join FILE)"},
        {"  --part <K/N>\n", "(N at\n      most 999)"},
        {"  --fps <RATE>", "above 0 and up to 1000"},
        {"  --capture <FILE>\n", "The size is that of -w, -f or -v (1280x720"},
    };
    for (const auto& c : cases) {
        const std::size_t heading = text.find(c.heading);
        // Ends the test when a heading is missing, since substr would throw if it started at npos.
        ASSERT_NE(heading, std::string::npos) << c.heading;
        // An option's paragraph runs up to the next line that starts with two spaces and a dash.
        // Searching only inside it keeps a phrase from another option's paragraph from satisfying
        // the row. If no option followed, end would be npos and substr would stop at the end of
        // the text.
        const std::size_t end = text.find("\n  -", heading + 1);
        EXPECT_NE(text.substr(heading, end - heading).find(c.says), std::string::npos)
            << c.heading << text.substr(heading, end - heading);
    }
}

TEST(HelpText, KeyTableShowsTheDirectionEachKeySeeks) {
    const std::vector<std::string> text = lines(helpText());
    // The key table starts at index 85 and runs to the end: 16 of the 101 lines, with the blank
    // line between its two groups and the one that closes the text.
    const std::vector<std::string> keys(text.begin() + 85, text.end());
    const std::vector<std::string> expected = {
        "Keyboard controls:",
        "  esc    Quit",
        "  f      Toggle fullscreen/window mode",
        "  space  Pause/resume",
        "  left   Seek -2s",
        "  right  Seek +2s",
        "  up     Seek +10s",
        "  down   Seek -10s",
        "  pgup   Seek +30s",
        "  pgdn   Seek -30s",
        "",
        "With --watch:",
        "  r      Reload everything",
        "  l      Loop the current block (again: loop off)",
        "  home   Go to the start",
        "",
    };
    // Compares the whole table at once, so a key added, moved or given another step shows up here,
    // as does a change of the column spacing.
    EXPECT_EQ(keys, expected);
}

} // namespace

} // namespace options_test
