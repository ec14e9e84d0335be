#include "player/capture/ffmpeg_command.h"

#include <cctype>

namespace Kyed {

namespace {

struct Container {
    const char* extension;
    const char* muxer;
};

const Container containers[] = {
    {".mp4", "mp4"}, {".m4v", "mp4"}, {".mov", "mov"}, {".mkv", "matroska"}, {".webm", "webm"},
};

bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[text.size() - end.size() + i]);
        if (std::tolower(c) != end[i])
            return false;
    }
    return true;
}

} // namespace

// The sound's codec and its options. MP4 and QuickTime files mark the AAC encoder's leading
// samples to be skipped, so the sound starts with the first picture to the sample; Matroska files
// as ffmpeg writes them do not, so they hold FLAC, lossless and without leading samples.
// WebM holds Opus only (ffmpeg resamples to its 48 kHz), its encoder's leading samples marked to
// be skipped as in MP4.
std::vector<std::string> soundCodec(const std::string& muxer) {
    if (muxer == "matroska")
        return {"-c:a", "flac"};
    if (muxer == "webm")
        return {"-c:a", "libopus", "-b:a", "192k"};
    return {"-c:a", "aac", "-b:a", "256k"};
}

// The picture's codec at its constant quality: VP9 in WebM (its constant-quality mode needs the
// bit rate 0; its own switch for lossless), H.264 elsewhere.
std::vector<std::string> pictureCodec(const std::string& muxer, std::optional<int> quality) {
    if (muxer == "webm") {
        const int crf = quality.value_or(defaultVp9Quality);
        std::vector<std::string> codec = {
            "-c:v", "libvpx-vp9", "-crf", std::to_string(crf), "-b:v", "0", "-deadline",
            "good", "-cpu-used",  "4",    "-row-mt",           "1"};
        if (crf == 0)
            codec.insert(codec.end(), {"-lossless", "1"});
        return codec;
    }
    return {"-c:v", "libx264", "-crf", std::to_string(quality.value_or(defaultH264Quality))};
}

std::optional<std::string> containerOf(const std::string& fileName) {
    for (const Container& container : containers) {
        if (endsWith(fileName, container.extension))
            return std::string(container.muxer);
    }
    return std::nullopt;
}

std::string knownVideoExtensions() {
    std::string text;
    const std::size_t count = sizeof containers / sizeof containers[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += i + 1 == count ? " or " : ", ";
        text += containers[i].extension;
    }
    return text;
}

std::string ffmpegFileName(const std::string& path) {
    return "file:" + path;
}

std::vector<std::string> ffmpegArguments(const VideoEncoding& encoding) {
    std::vector<std::string> arguments = {
        "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        // The frames as the capture reads them back.
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
        std::to_string(encoding.width) + "x" + std::to_string(encoding.height), "-framerate",
        frameRateText(encoding.rate), "-i", "pipe:0"};
    if (!encoding.soundFile.empty()) {
        // Opus's encoder puts 312 samples of its own (at 48 kHz, 6.5 ms) before the first sound,
        // marked to be skipped; WebM would start the pictures that much later. The sound's times
        // start that much later instead, so the first sound and the first picture are both at 0.
        if (encoding.muxer == "webm")
            arguments.insert(arguments.end(), {"-itsoffset", "0.0065"});
        arguments.insert(arguments.end(), {"-i", ffmpegFileName(encoding.soundFile), "-map", "0:v",
                                           "-map", "1:a", "-shortest"});
        const std::vector<std::string> codec =
            encoding.pictureMuxer.empty() ? soundCodec(encoding.muxer) : soundCodec("matroska");
        arguments.insert(arguments.end(), codec.begin(), codec.end());
    }
    // GL's rows run bottom first; players expect the common profiles' 4:2:0 chroma, and read HD
    // video as BT.709 in limited range: the conversion uses that matrix (rounded exactly) and the
    // stream and container carry the tags that say so.
    arguments.insert(arguments.end(),
                     {"-vf", "vflip,scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,"
                             "format=yuv420p"});
    const std::vector<std::string> codec = pictureCodec(
        encoding.pictureMuxer.empty() ? encoding.muxer : encoding.pictureMuxer, encoding.quality);
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                       "-color_primaries", "bt709", "-color_trc", "bt709",
                                       "-color_range", "tv", "-r", frameRateText(encoding.rate)});
    if (!encoding.title.empty())
        arguments.insert(arguments.end(), {"-metadata", "title=" + encoding.title});
    for (const std::string& tag : encoding.tags)
        arguments.insert(arguments.end(), {"-metadata", tag});
    if (encoding.muxer == "mp4" || encoding.muxer == "mov")
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    arguments.insert(arguments.end(), {"-f", encoding.muxer, ffmpegFileName(encoding.outputFile)});
    return arguments;
}

} // namespace Kyed
