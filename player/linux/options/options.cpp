/*
 * Turns the command line into a ParsedCommandLine and builds the help text; nothing is printed or
 * opened here. The read functions each parse one value and leave their output untouched when they
 * answer false. parseCommandLine walks the arguments once, collecting errors instead of stopping
 * at them, and afterwards checks the combinations of options, which can be judged only when all of
 * them are known. Last it settles the display mode for a missing size.
 */
#include "player/linux/options/options.h"

#include "player/capture/ffmpeg_command.h"
#include "player/front_end/player_keys.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Reads one unsigned number the way scanf's "%u" does: white space skipped, an optional sign, at
// least one decimal digit; a value beyond the range of unsigned long saturates, a minus sign negates
// modulo 2^n, and the result is cut to 32 bits. Advances text past what was read; false (text
// unchanged) when no digit follows.
bool readUnsigned(const char*& text, std::uint32_t& value) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long number = 0;
    bool overflow = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned long digit = static_cast<unsigned long>(*p - '0');
        // Tested before multiplying, because the product itself could wrap. Were unsigned long 32
        // bits wide, 429496729 followed by 5 would pass and give 4294967295, while 429496729
        // followed by 6 would be caught, since (4294967295 - 6) / 10 is 429496728.
        if (number > (ULONG_MAX - digit) / 10)
            overflow = true;
        else
            number = number * 10 + digit;
    }
    // The flag decides whatever later digits did to number, and it wins over a minus sign. The
    // loop has still run over all the digits, so text ends up past the whole number.
    if (overflow)
        number = ULONG_MAX;
    else if (negative)
        number = 0ul - number;
    value = static_cast<std::uint32_t>(number);
    text = p;
    return true;
}

// "%u" at the start of the argument; trailing characters are ignored.
bool readNumber(const char* argument, std::uint32_t& value) {
    // argument is this function's own copy of the pointer, so the caller does not see it move.
    return readUnsigned(argument, value);
}

// An argument of decimal digits only.
bool readWholeNumber(const char* argument, std::uint32_t& value) {
    const std::size_t digits = std::strspn(argument, "0123456789");
    // Nine digits are at most 999999999, which fits in 32 bits, so the cast below loses nothing;
    // ten digits might not fit. Leading zeros count towards the nine.
    if (digits == 0 || argument[digits] != '\0' || digits > 9)
        return false;
    value = static_cast<std::uint32_t>(std::strtoul(argument, nullptr, 10));
    return true;
}

// "%ux%u" at the start of the argument; trailing characters are ignored.
bool readSize(const char* argument, std::uint32_t& width, std::uint32_t& height) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    // readUnsigned has moved argument to the character after the width, which must be a lower-case
    // x: for 1280x720 it now points at x720.
    if (!readUnsigned(argument, w) || *argument != 'x')
        return false;
    ++argument;
    if (!readUnsigned(argument, h))
        return false;
    // Assigned only once both numbers have been read, so a width without a height changes nothing.
    width = w;
    height = h;
    return true;
}

// A size of two numbers, neither of them 0.
bool readNonZeroSize(const char* argument, std::uint32_t& width, std::uint32_t& height) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    // The caller passes null when no argument follows. On false the old width and height survive:
    // "-w 800x600 -f 0x0" reports the second size and keeps 800x600.
    if (argument == nullptr || !readSize(argument, w, h) || w == 0 || h == 0)
        return false;
    width = w;
    height = h;
    return true;
}

// A time in seconds, decimals allowed ("90", "83.5", ".25"), as the whole argument; in ms, rounded
// to the nearest. False for anything else, and for more than ten digits of whole seconds.
bool readSeconds(const char* argument, std::uint64_t& ms) {
    if (argument == nullptr)
        return false;
    const char* p = argument;
    std::uint64_t seconds = 0;
    int digits = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits) {
        // Refuses the eleventh digit. Ten digits give at most 9999999999 seconds, and that times
        // 1000 stays far below the 64-bit limit.
        if (digits == 10)
            return false;
        seconds = seconds * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    std::uint64_t thousandths = 0;
    if (*p == '.') {
        ++p;
        // Three decimals make the ms; the fourth rounds them.
        int decimals = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++decimals) {
            const auto digit = static_cast<std::uint64_t>(*p - '0');
            // 1.9996 gives 999 from its first three decimals, and the fourth adds 1 to make 1000;
            // the sum below is then 1000 + 1000 = 2000 ms, so the carry needs no step of its own.
            // Decimals after the fourth must be digits but change nothing.
            if (decimals < 3)
                thousandths = thousandths * 10 + digit;
            else if (decimals == 3)
                thousandths += digit >= 5 ? 1 : 0;
        }
        // Counted before the padding loop raises decimals. A lone point thus leaves digits at 0
        // and is refused, while ".25" and "5." pass.
        digits += decimals;
        // Pads to three decimals: 83.5 has thousandths 5, which becomes 50 and then 500, for 83500
        // ms in all.
        for (; decimals < 3; ++decimals)
            thousandths *= 10;
    }
    // Anything left over refuses the whole argument, such as the s of 90s or the sign of -5, which
    // stops the digit loop at once.
    if (*p != '\0' || digits == 0)
        return false;
    ms = seconds * 1000 + thousandths;
    return true;
}

// Only a full match counts, so neither a shortened name nor the form "--msaa=4" is recognized.
bool is(const char* argument, const char* shortForm, const char* longForm) {
    return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

} // namespace

// Each turn handles one argument and looks ahead at next. A value is used up only by raising i;
// one that is not used up is read as an argument of its own on the next turn, where it may be
// reported as unrecognized.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine result;
    PlayerOptions& options = result.options;
    // The options of a capture met, usable or not, in the order of their warnings.
    bool captureOptionGiven[3] = {};
    // The places are shared with captureOptionGiven: the branches below set 0, 1 and 2 by number
    // and the checks after the loop test 1 and 2, so the order must stay the same in all of them.
    const char* const captureOptionNames[3] = {"--fps", "--crf", "--overwrite"};
    // The capture option met first ("--capture" or "--capture-frames"), when one was.
    const char* captureGiven = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is(argument, "-h", "--help")) {
            // Help returns from inside the loop, so the checks of combinations and the settling of
            // the display mode at the end do not take place.
            result.helpRequested = true;
            return result;
        }
        // A size that reads as two numbers with a 0 among them is taken and named as unusable.
        auto takeZeroSize = [&](const char* option) {
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            // Called only after readNonZeroSize has refused next, so a size that reads here must
            // hold a 0. Text that is no size is left for the next turn.
            if (next == nullptr || !readSize(next, w, h))
                return false;
            // Raises the loop's own index through the reference capture; otherwise the size just
            // reported would come up again as an unrecognized option.
            ++i;
            result.errors.push_back(std::string(option) + ": " + next +
                                    " is not a usable size: the width and the height must be 1 "
                                    "or more");
            return true;
        };
        if (is(argument, "-m", "--msaa")) {
            std::uint32_t samples = 0;
            if (next != nullptr && readNumber(next, samples)) {
                ++i;
                // The signed view brings back a minus sign that readNumber wrapped: -1 is read as
                // 4294967295, becomes -1 again here and ends as 0 samples. A number above the
                // maximum is cut to it without an error.
                const auto asSigned = static_cast<std::int32_t>(samples);
                options.samples = asSigned < 0                    ? 0
                                  : asSigned > maximumSampleCount ? maximumSampleCount
                                                                  : asSigned;
            } else {
                result.errors.emplace_back("--msaa requires a numerical argument");
            }
        } else if (is(argument, "-s", "--srgb-shader")) {
            options.srgbShader = true;
        } else if (is(argument, "-w", "--window")) {
            options.mode = DisplayMode::Window;
            if (readNonZeroSize(next, options.width, options.height)) {
                ++i;
            } else {
                // The answer is not needed: whether next was an unusable size or no size at all,
                // the window gets the default one. A bare --window is therefore no error.
                takeZeroSize("--window");
                options.width = defaultWindowWidth;
                options.height = defaultWindowHeight;
            }
        } else if (is(argument, "-f", "--fullscreen")) {
            // Set before the size is looked at, because the size is optional: a bare --fullscreen
            // changes the mode, is no error and keeps any size given earlier.
            options.mode = DisplayMode::FullscreenDesktop;
            if (readNonZeroSize(next, options.width, options.height))
                ++i;
            else
                takeZeroSize("--fullscreen");
        } else if (is(argument, "-v", "--vidmode")) {
            // The mode changes only with a usable size. Something like 0x600 is taken and named by
            // takeZeroSize; for anything else the missing argument is reported and next stays for
            // the following turn.
            if (readNonZeroSize(next, options.width, options.height)) {
                ++i;
                options.mode = DisplayMode::FullscreenVideo;
            } else if (!takeZeroSize("--vidmode")) {
                result.errors.emplace_back("--vidmode requires a WIDTHxHEIGHT argument");
            }
        } else if (std::strcmp(argument, "--capture") == 0 ||
                   std::strcmp(argument, "--capture-frames") == 0) {
            // One capture a run: a second place to capture to is refused, not chosen over the
            // first.
            const bool frames = std::strcmp(argument, "--capture-frames") == 0;
            // Set before the value is checked, so a capture option with a missing value still
            // marks the run as a capture whose errors end the program.
            result.errorsEndTheProgram = true;
            result.renders = true;
            if (captureGiven != nullptr) {
                result.errors.push_back(std::string(argument) + " does not go with " +
                                        (std::strcmp(captureGiven, argument) == 0
                                             ? "a second " + std::string(argument)
                                             : std::string(captureGiven)) +
                                        ": one capture a run");
                // The refused place is stepped over too, or it would be reported a second time as
                // an unrecognized option.
                i += next != nullptr ? 1 : 0;
                continue;
            }
            // Remembered even if the value turns out to be missing, so a later capture option is
            // refused in that case as well.
            captureGiven = argument;
            if (next == nullptr || *next == '\0') {
                result.errors.push_back(
                    std::string(argument) +
                    (frames ? " requires a folder argument" : " requires a file argument"));
                // next is either missing or an empty string here; the empty string is stepped
                // over.
                i += next != nullptr ? 1 : 0;
                continue;
            }
            ++i;
            (frames ? options.captureFramesDir : options.captureFile) = next;
        } else if (std::strcmp(argument, "--fps") == 0) {
            captureOptionGiven[0] = true;
            // A value that starts with a digit is taken, in range or not.
            const bool number = next != nullptr && std::isdigit(static_cast<unsigned char>(*next));
            // "--fps 0" uses up its value and gives one error. "--fps fast" leaves the word for
            // the next turn, which reports it separately.
            i += number ? 1 : 0;
            const std::optional<Kyed::FrameRate> rate =
                number ? Kyed::parseFrameRate(next) : std::nullopt;
            if (rate) {
                options.captureFps = *rate;
            } else {
                result.errors.push_back(
                    "--fps requires a rate above 0 and up to " +
                    std::to_string(Kyed::maximumFrameRate) +
                    ": a whole number, a decimal (29.97) or a fraction (30000/1001)");
            }
        } else if (std::strcmp(argument, "--crf") == 0) {
            captureOptionGiven[1] = true;
            // A value that starts with a digit is taken, in range or not.
            const bool number = next != nullptr && std::isdigit(static_cast<unsigned char>(*next));
            i += number ? 1 : 0;
            std::uint32_t quality = 0;
            // The whole argument must be digits: 18.5 is refused here, where readNumber would have
            // taken the 18.
            if (number && readWholeNumber(next, quality) && quality <= Kyed::maximumQuality) {
                options.captureQuality = static_cast<int>(quality);
            } else {
                result.errors.push_back("--crf requires a number from 0 to " +
                                        std::to_string(Kyed::maximumQuality));
            }
        } else if (std::strcmp(argument, "--watch") == 0) {
            if (next == nullptr || *next == '\0') {
                result.errors.emplace_back("--watch requires a folder argument");
                i += next != nullptr ? 1 : 0;
            } else {
                // A later --watch replaces the folder of an earlier one.
                options.watchDir = next;
                ++i;
            }
        } else if (std::strcmp(argument, "--part") == 0) {
            result.errorsEndTheProgram = true;
            result.renders = true;
            const std::optional<Kyed::PartNumber> part =
                next != nullptr ? Kyed::readPartNumber(next) : std::nullopt;
            // The fault is empty both for usable numbers and when next is not in the form K/N, so
            // the branches below test part along with it.
            const std::string fault = part ? Kyed::partNumberFault(*part) : std::string();
            if (part && fault.empty()) {
                options.part = part;
                ++i;
            } else if (part) {
                // K/N in form, its numbers out of bounds: the one at fault is named.
                result.errors.push_back("--part " + std::string(next) + ": " + fault);
                ++i;
            } else {
                result.errors.push_back("--part requires K/N, the K-th of N parts (such as 2/4; N "
                                        "at most " +
                                        std::to_string(Kyed::maximumPartCount) + ")");
                // Text that does not begin with a dash is taken as the failed value and stepped
                // over; an argument with a dash is left to be read as the next option.
                i += next != nullptr && *next != '-' ? 1 : 0;
            }
        } else if (std::strcmp(argument, "--join") == 0) {
            // The file, then the parts: every argument that is no option.
            result.errorsEndTheProgram = true;
            result.renders = true;
            if (next == nullptr || *next == '\0' || *next == '-') {
                result.errors.emplace_back("--join requires the file to write and the parts");
                continue;
            }
            // A joinFile that is set makes the branch below collect later plain arguments as
            // parts, one a turn. Options may stand among them: "--join out.mp4 a.mkv --overwrite
            // b.mkv" gives the parts a.mkv and b.mkv.
            options.joinFile = next;
            ++i;
        } else if (!options.joinFile.empty() && argument[0] != '-') {
            // The arguments of a join that are no option are its parts.
            options.joinParts.emplace_back(argument);
        } else if (std::strcmp(argument, "--overwrite") == 0) {
            captureOptionGiven[2] = true;
            options.overwrite = true;
        } else if (std::strcmp(argument, "--from") == 0 || std::strcmp(argument, "--to") == 0) {
            const bool from = std::strcmp(argument, "--from") == 0;
            result.errorsEndTheProgram = true;
            std::uint64_t ms = 0;
            // next may be null here; readSeconds answers false for that, and the error below then
            // covers both a missing and a malformed time.
            if (readSeconds(next, ms)) {
                ++i;
                if (from)
                    options.fromMs = ms;
                else
                    options.toMs = ms;
            } else {
                result.errors.push_back(std::string(argument) +
                                        " requires a time in seconds, such as 90 or 83.5");
                i += next != nullptr && *next != '-' ? 1 : 0;
            }
        } else {
            result.errors.push_back(std::string("Unrecognized option: ") + argument);
        }
    }
    // Judged after the loop because the order of the options is free: "--fps 30 --capture x.mp4"
    // must not warn merely because --fps came first.
    const bool writesVideo = options.captures() || !options.joinFile.empty();
    for (int n = 0; n < 3; ++n) {
        // Options without their capture give warnings, not errors. Only --overwrite, at place 2,
        // also counts as used when the run is a join.
        if (captureOptionGiven[n] && !(n == 2 ? writesVideo : options.captures()))
            result.warnings.push_back(std::string(captureOptionNames[n]) +
                                      (n == 2 ? " is ignored: it is an option of --capture, "
                                                "--capture-frames and --join"
                                              : " is ignored: it is an option of --capture and "
                                                "--capture-frames"));
    }
    if (captureOptionGiven[1] && !options.captureFramesDir.empty())
        result.warnings.emplace_back("--crf is ignored: PNG frames have no quality to set");
    // Can be told only now, since the parts arrive on the turns after the one that read the file's
    // name.
    if (!options.joinFile.empty() && options.joinParts.empty())
        result.errors.emplace_back("--join requires the parts after the file's name");
    if (options.part && !options.captures())
        result.errors.emplace_back("--part is an option of --capture and --capture-frames");
    if (!options.joinFile.empty() && (options.captures() || !options.watchDir.empty()))
        result.errors.emplace_back("--join does not go with a capture or --watch");
    // Equal times are refused as well, as the span would be empty: "--from 10 --to 10" compares
    // 10000 with 10000.
    if (options.toMs && *options.toMs <= options.fromMs)
        result.errors.emplace_back("--to must be later than --from");
    // A capture renders the production once: there is nothing for a watch to change.
    if (!options.watchDir.empty() && options.captures())
        result.errors.emplace_back("--watch does not go with a capture");
    // Without a size the mode becomes FullscreenDesktop, whatever was set before, and both numbers
    // are made 0 together. For a capture, captureRequest takes these zeros as the sign to use the
    // default size.
    if (options.width == 0 || options.height == 0) {
        options.mode = DisplayMode::FullscreenDesktop;
        options.width = 0;
        options.height = 0;
    }
    return result;
}

namespace {

// "  left   Seek -2s": the key name padded to seven characters, the signed step in seconds.
std::string seekLine(const char* key, std::int64_t stepMs) {
    std::string line = "  ";
    line += key;
    // Nine is the two spaces of the indent plus seven for the name. resize also cuts, so a name
    // longer than seven characters would lose its end.
    line.resize(9, ' ');
    line += "Seek ";
    line += stepMs < 0 ? '-' : '+';
    // The sign is already written, so the step is made positive first: -2000 gives 2 after the
    // minus. The division drops fractions, so a step of 1500 would show as 1s; steps need to be
    // whole seconds for the help to be exact.
    line += std::to_string((stepMs < 0 ? -stepMs : stepMs) / 1000);
    line += "s";
    return line;
}

} // namespace

std::string helpText() {
    using namespace KeyboardSeeks;
    std::ostringstream text;
    // Limits and defaults are streamed in from their constants, so they follow a change there,
    // while the line breaks around them are fixed by hand. Neighbouring literals join into one
    // string, so each line of help needs its own \n.
    text << "Options:\n"
            "  -h, --help\n"
            "\n"
            "      Print this message.\n"
            "\n"
            "  -m <samples>, --msaa <samples> (0-"
         << maximumSampleCount << ", default: " << defaultSampleCount
         << ")\n"
            "\n"
            "      Specify number of samples per pixel for multisample anti-aliasing.\n"
            "      0 disables multisample anti-aliasing.\n"
            "\n"
            "  -s, --srgb-shader\n"
            "\n"
            "      Disable GL_EXT_framebuffer_sRGB (use a shader instead).\n"
            "\n"
            "  -w [WIDTHxHEIGHT], --window [WIDTHxHEIGHT]\n"
            "\n"
            "      Display in a window of the specified size (or "
         << defaultWindowWidth << "x" << defaultWindowHeight
         << " if unspecified)\n"
            "      instead of fullscreen.\n"
            "\n"
            "  -f [WIDTHxHEIGHT], --fullscreen [WIDTHxHEIGHT]\n"
            "\n"
            "      Draw at the specified resolution and scale image to fullscreen size.\n"
            "      If size is unspecified, draw at native screen resolution (the default).\n"
            "\n"
            "  -v <WIDTHxHEIGHT>, --vidmode <WIDTHxHEIGHT>\n"
            "\n"
            "     Switch display to specified video mode and draw fullscreen.\n"
            "     May not work on all systems.\n"
            "\n"
            "  --capture <FILE>\n"
            "\n"
            "      Render the production from its start to its end, frame by frame and off\n"
            "      screen, into the video FILE with its music, through ffmpeg: H.264 with AAC\n"
            "      sound in .mp4, .m4v or .mov, with FLAC sound in .mkv, VP9 with Opus sound\n"
            "      in .webm. The size is that of -w, -f or -v (1280x720 when none is given),\n"
            "      the multisampling that of -m. Esc or Ctrl+C in the terminal stops it; FILE\n"
            "      then holds what was captured.\n"
            "\n"
            "  --capture-frames <DIR>\n"
            "\n"
            "      The same into numbered PNG files and a WAV file in the folder DIR.\n"
            "\n"
            "  --fps <RATE> (default: "
         << defaultCaptureFps
         << ")\n"
            "\n"
            "      Frames a second of a capture, above 0 and up to "
         << Kyed::maximumFrameRate
         << ": a whole number, a\n"
            "      decimal or a fraction such as 30000/1001. 23.976, 29.97 and 59.94 are the\n"
            "      NTSC rates 24000/1001, 30000/1001 and 60000/1001.\n"
            "\n"
            "  --crf <N> (0-"
         << Kyed::maximumQuality << ", default: " << Kyed::defaultH264Quality << ", "
         << Kyed::defaultVp9Quality
         << " in .webm)\n"
            "\n"
            "      Quality of a video capture: lower is better, 0 is lossless.\n"
            "\n"
            "  --overwrite\n"
            "\n"
            "      Replace an existing video FILE, or the frames in DIR, of a capture or of a\n"
            "      join (--join FILE) instead of refusing.\n"
            "\n"
            "  --part <K/N>\n"
            "\n"
            "      With --capture FILE: render only the K-th of N parts of the capture (N at\n"
            "      most "
         << Kyed::maximumPartCount
         << "), into FILE.KofN.mkv (--capture-frames DIR: into the folder\n"
            "      DIR.KofN, the frames numbered as in the whole). The parts meet on frame\n"
            "      times, chosen once for all of them by what each stretch costs to draw and\n"
            "      kept in FILE.Nparts.plan; they may run at once, on one machine or many\n"
            "      sharing the folder.\n"
            "\n"
            "  --join <FILE> <PART>...\n"
            "\n"
            "      Join the parts of a capture into the video FILE (.mp4, .mkv, .webm...): each\n"
            "      part checked to be of the same render, none missing, damaged or twice.\n"
            "      Pictures are copied, not encoded again; so is the sound in .mkv.\n"
            "\n"
            "  --from <SECONDS>, --to <SECONDS>\n"
            "\n"
            "      Play or capture only the part of the production from and to these times\n"
            "      (decimals allowed): the player starts at --from and ends at --to; a\n"
            "      capture's frames and sound are those of that part.\n"
            "\n"
            "  --watch <DIR>\n"
            "\n"
            "      Play the production from the folder DIR (above data.ky, when there is one)\n"
            "      and take every change saved there at once, at the same time: shaders,\n"
            "      pictures, models, demo.demo and the music. A version that fails is named on\n"
            "      standard error and the last good one plays on.\n"
            "\n"
            "Keyboard controls:\n"
            "  esc    Quit\n"
            "  f      Toggle fullscreen/window mode\n"
            "  space  Pause/resume\n";
    // The signs here must match those that onKeyDown passes to seekRelative: left, down and page
    // down go back, the other three forward.
    text << seekLine("left", -arrowStepMs) << "\n"
         << seekLine("right", arrowStepMs) << "\n"
         << seekLine("up", upDownStepMs) << "\n"
         << seekLine("down", -upDownStepMs) << "\n"
         << seekLine("pgup", pageStepMs) << "\n"
         << seekLine("pgdn", -pageStepMs) << "\n"
         << "\n"
         << "With --watch:\n"
            "  r      Reload everything\n"
            "  l      Loop the current block (again: loop off)\n"
            "  home   Go to the start\n"
            "\n";
    return text.str();
}
