/*
 * Checks the argument list that ffmpegArguments builds from a VideoEncoding: the codecs, rate,
 * quality and colour tags that follow from its fields, and how file names are passed. Most tests
 * only inspect the returned strings and start no program. One runs the real ffmpeg on such a list,
 * feeds it raw pictures and measures the file with ffprobe, so it needs both on PATH. Lookups go
 * through valueOf, which stops at the first match; an option given for both input and output
 * therefore needs a start position to reach the second one.
 */
#include "player/capture/ffmpeg_command.h"
#include "player/capture/ffmpeg_process.h"
#include "player/capture/wav_file_writer.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ffmpeg_command_test {

namespace {

// An empty muxer means that the file name selects no container.
struct ContainerCase {
    const char* file;
    std::optional<std::string> muxer;
};

// Letter case is ignored and just the last extension counts: sample.mp4.txt has none that is
// known, the dot in the folder b.c does not matter, and a bare mp4 is a name without an extension.
const ContainerCase containerCases[] = {
    {"sample.mp4", "mp4"},        {"SAMPLE.MP4", "mp4"},
    {"a/b.c/sample.m4v", "mp4"},  {"sample.mov", "mov"},
    {"x.mkv", "matroska"},        {"x.Mkv", "matroska"},
    {"sample.avi", std::nullopt}, {"sample", std::nullopt},
    {"mp4", std::nullopt},        {"sample.mp4.txt", std::nullopt},
    {"take.webm", "webm"},        {"TAKE.WEBM", "webm"},
};

TEST(FfmpegCommand, TheContainerFollowsTheExtension) {
    for (const ContainerCase& c : containerCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Kyed::containerOf(c.file), c.muxer);
    }
    EXPECT_EQ(Kyed::knownVideoExtensions(), ".mp4, .m4v, .mov, .mkv or .webm");
}

// The value after the first occurrence of option; empty when absent.
std::string valueOf(const std::vector<std::string>& arguments, const std::string& option,
                    std::size_t from = 0) {
    // from must not exceed the number of arguments, or the iterator would start beyond the end.
    const auto at =
        std::find(arguments.begin() + static_cast<std::ptrdiff_t>(from), arguments.end(), option);
    // An option in last place has no value and gives an empty string too, so an empty result alone
    // does not prove the option absent.
    return at == arguments.end() || at + 1 == arguments.end() ? std::string() : *(at + 1);
}

TEST(FfmpegCommand, RawFramesInH264Yuv420pAndAacOut) {
    Kyed::VideoEncoding encoding;
    encoding.soundFile = "track.wav";
    encoding.outputFile = "out.mp4.part";
    encoding.muxer = "mp4";
    encoding.width = 1920;
    encoding.height = 1080;
    encoding.rate = 25;
    const std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
    // Raw video has no header, so pixel format, size and rate must be told to ffmpeg ahead of the
    // input. These lookups find the input's values because they come first.
    EXPECT_EQ(valueOf(arguments, "-f"), "rawvideo");
    EXPECT_EQ(valueOf(arguments, "-pix_fmt"), "rgba");
    EXPECT_EQ(valueOf(arguments, "-s"), "1920x1080");
    EXPECT_EQ(valueOf(arguments, "-framerate"), "25");
    EXPECT_EQ(valueOf(arguments, "-i"), "pipe:0");
    // Searched as a plain argument, since valueOf for -i would stop at the picture pipe, the first
    // input.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "file:track.wav"), arguments.end());
    EXPECT_EQ(valueOf(arguments, "-c:v"), "libx264");
    EXPECT_EQ(valueOf(arguments, "-c:a"), "aac");
    EXPECT_EQ(valueOf(arguments, "-crf"), "18");
    EXPECT_EQ(valueOf(arguments, "-r"), "25");
    EXPECT_EQ(valueOf(arguments, "-movflags"), "+faststart");
    // The output's pixel format and container come after the input's.
    const auto output = std::find(arguments.begin(), arguments.end(), "-c:v") - arguments.begin();
    EXPECT_EQ(valueOf(arguments, "-pix_fmt", static_cast<std::size_t>(output)), "yuv420p");
    EXPECT_EQ(valueOf(arguments, "-f", static_cast<std::size_t>(output)), "mp4");
    EXPECT_EQ(arguments.back(), "file:out.mp4.part");
    // No title was set, so no metadata option may appear.
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-metadata"), arguments.end());

    encoding.muxer = "matroska";
    EXPECT_EQ(valueOf(Kyed::ffmpegArguments(encoding), "-c:a"), "flac");

    // Without a sound file the picture pipe is the one input left, and no sound codec may be
    // named.
    encoding.soundFile.clear();
    const std::vector<std::string> silent = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "-c:a"), silent.end());
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "-i"), 1);
    EXPECT_EQ(std::find(silent.begin(), silent.end(), "-movflags"), silent.end());
}

// The length of a media file as ffprobe reads its container, in seconds; 0 when it cannot.
double containerSeconds(const std::string& file) {
    // The csv=p=0 form prints the bare number without a section name, so the text can be parsed
    // directly.
    FILE* pipe = ::popen(
        ("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "' 2>/dev/null")
            .c_str(),
        "r");
    if (pipe == nullptr)
        return 0;
    char text[64] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    ::pclose(pipe);
    // Empty output, as from a failed ffprobe, becomes 0 here, which the caller's lower bound then
    // rejects.
    return std::atof(std::string(text, got).c_str());
}

// A capture stopped early has a sound track written for the whole production: the video still
// ends with its last picture (the sound is cut there, to within one of its packets).
TEST(FfmpegCommand, AVideoEndsWithItsLastPictureWhenTheSoundTrackIsLonger) {
    ScratchDirectory dir;
    {
        Kyed::WavFileWriter wav(dir.file("track.wav"), 44100, 2);
        // One second of stereo is 88200 samples, but write is given 44100, the count of sound
        // frames.
        const std::vector<std::int16_t> second(2 * 44100, 0);
        wav.write(second.data(), 44100);
        wav.finish();
    }
    constexpr int pictures = 5; // 0.2 s at 25 fps
    Kyed::VideoEncoding encoding;
    encoding.soundFile = dir.file("track.wav");
    // The name has no extension, so the container comes from the muxer argument alone.
    encoding.outputFile = dir.file("video");
    encoding.muxer = "mp4";
    encoding.width = 16;
    encoding.height = 16;
    encoding.rate = 25;
    std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
    // ffmpegArguments leaves out the program's own name, which a process expects as its first
    // argument.
    arguments.insert(arguments.begin(), "ffmpeg");
    Kyed::FfmpegProcess ffmpeg(Kyed::findOnPath("ffmpeg"), arguments);
    // One RGBA picture is 16 * 16 * 4 = 1024 bytes. Raw video has no marks between pictures, so a
    // wrong size would shift all that follow.
    const std::vector<std::uint8_t> picture(16 * 16 * 4, 128);
    for (int n = 0; n < pictures; ++n)
        ffmpeg.write(picture.data(), picture.size());
    // The file is complete only once ffmpeg has ended, so this must come before it is measured.
    ffmpeg.finish();
    const double seconds = containerSeconds(dir.file("video"));
    EXPECT_GE(seconds, 0.2);
    // Five pictures last 5 / 25 = 0.2 s and one more would make 0.24 s; the uncut sound track
    // would give about 1 s.
    EXPECT_LT(seconds, 0.24);
}

// Every container gets pictures converted with BT.709 into limited range, flipped from GL's rows,
// and the tags that say so.
TEST(FfmpegCommand, PicturesAreConvertedAndTaggedAsBt709InEveryContainer) {
    for (const char* muxer : {"mp4", "mov", "matroska", "webm"}) {
        SCOPED_TRACE(muxer);
        Kyed::VideoEncoding encoding;
        encoding.outputFile = "out";
        encoding.muxer = muxer;
        const std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
        // The filter converts the pixels while the options below merely label them. Both must name
        // the same matrix and range, or players would show wrong colours.
        EXPECT_EQ(valueOf(arguments, "-vf"),
                  "vflip,scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,"
                  "format=yuv420p");
        EXPECT_EQ(valueOf(arguments, "-colorspace"), "bt709");
        EXPECT_EQ(valueOf(arguments, "-color_primaries"), "bt709");
        EXPECT_EQ(valueOf(arguments, "-color_trc"), "bt709");
        EXPECT_EQ(valueOf(arguments, "-color_range"), "tv");
    }
}

TEST(FfmpegCommand, RatesQualityAndTitleReachTheEncoder) {
    Kyed::VideoEncoding encoding;
    encoding.soundFile = "track.wav";
    encoding.outputFile = "out.webm";
    encoding.muxer = "mp4";
    encoding.rate = Kyed::FrameRate(30000, 1001);
    // Zero is a chosen quality, not a missing one: it must reach -crf and not be replaced by the
    // default.
    encoding.quality = 0;
    // Quotes and the second equals sign must arrive unescaped, as the arguments are a list that no
    // shell parses.
    encoding.title = "Title = \"x\"";
    std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(valueOf(arguments, "-framerate"), "30000/1001");
    EXPECT_EQ(valueOf(arguments, "-r"), "30000/1001");
    EXPECT_EQ(valueOf(arguments, "-crf"), "0");
    EXPECT_EQ(valueOf(arguments, "-metadata"), "title=Title = \"x\"");

    // WebM: VP9 at constant quality (bit rate 0), lossless at 0, with Opus.
    encoding.muxer = "webm";
    arguments = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(valueOf(arguments, "-c:v"), "libvpx-vp9");
    EXPECT_EQ(valueOf(arguments, "-c:a"), "libopus");
    EXPECT_EQ(valueOf(arguments, "-crf"), "0");
    EXPECT_EQ(valueOf(arguments, "-b:v"), "0");
    EXPECT_EQ(valueOf(arguments, "-lossless"), "1");
    // Starting three from the end leaves room for just -f, its value and the output name.
    EXPECT_EQ(valueOf(arguments, "-f", arguments.size() - 3), "webm");
    encoding.quality = 40;
    arguments = Kyed::ffmpegArguments(encoding);
    EXPECT_EQ(valueOf(arguments, "-crf"), "40");
    EXPECT_EQ(valueOf(arguments, "-lossless"), "");
    // An unset quality, unlike 0, takes the default of the codec in use.
    encoding.quality.reset();
    EXPECT_EQ(valueOf(Kyed::ffmpegArguments(encoding), "-crf"),
              std::to_string(Kyed::defaultVp9Quality));
}

// Names reach ffmpeg as files: neither an option nor a protocol.
TEST(FfmpegCommand, NamesAreFiles) {
    // Without the file: prefix, ffmpeg would read the first name as an option, take2: as a
    // protocol and pipe:1 as its standard output.
    for (const std::string name :
         {"-x.mp4", "take2:final.mp4", "pipe:1", "a\nb.mkv", "/abs/x.mp4"}) {
        SCOPED_TRACE(name);
        Kyed::VideoEncoding encoding;
        encoding.soundFile = name + ".wav";
        encoding.outputFile = name;
        encoding.muxer = "mp4";
        const std::vector<std::string> arguments = Kyed::ffmpegArguments(encoding);
        EXPECT_EQ(arguments.back(), "file:" + name);
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), "file:" + name + ".wav"),
                  arguments.end());
    }
}

} // namespace

} // namespace ffmpeg_command_test
