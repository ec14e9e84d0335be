#include "player/capture/ffmpeg_command.h"

#include <cctype>

namespace Kyed {

namespace {

struct Container {
    const char* extension;
    const char* muxer;
};

const Container containers[] = {
    {".mp4", "mp4"},
    {".m4v", "mp4"},
    {".mov", "mov"},
    {".mkv", "matroska"},
};

// The sound's codec and its options. MP4 and QuickTime files mark the AAC encoder's leading
// samples to be skipped, so the sound starts with the first picture to the sample; Matroska files
// as ffmpeg writes them do not, so they hold FLAC, lossless and without leading samples.
std::vector<std::string> soundCodec(const std::string& muxer) {
    if (muxer == "matroska")
        return {"-c:a", "flac"};
    return {"-c:a", "aac", "-b:a", "256k"};
}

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

std::vector<std::string> ffmpegArguments(const VideoEncoding& encoding) {
    std::vector<std::string> arguments = {
        "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        // The frames as the capture reads them back.
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
        std::to_string(encoding.width) + "x" + std::to_string(encoding.height), "-framerate",
        std::to_string(encoding.fps), "-i", "pipe:0"};
    if (!encoding.soundFile.empty()) {
        arguments.insert(arguments.end(),
                         {"-i", encoding.soundFile, "-map", "0:v", "-map", "1:a", "-shortest"});
        const std::vector<std::string> codec = soundCodec(encoding.muxer);
        arguments.insert(arguments.end(), codec.begin(), codec.end());
    }
    // GL's rows run bottom first; players expect the common H.264 profile's 4:2:0 chroma.
    arguments.insert(arguments.end(), {"-vf", "vflip", "-c:v", "libx264", "-crf", "18", "-pix_fmt",
                                       "yuv420p", "-r", std::to_string(encoding.fps)});
    if (encoding.muxer == "mp4" || encoding.muxer == "mov")
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    arguments.insert(arguments.end(), {"-f", encoding.muxer, encoding.outputFile});
    return arguments;
}

} // namespace Kyed
