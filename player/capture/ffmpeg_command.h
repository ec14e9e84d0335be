#pragma once
// The ffmpeg command line of a video capture: raw RGBA frames on standard input (rows bottom
// first) and the sound track from a WAV file, encoded as H.264 in yuv420p with AAC sound (FLAC in
// Matroska) into the container that the file's extension names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kyed {

struct VideoEncoding {
    std::string soundFile;  // a WAV file of the sound track; empty: no sound track
    std::string outputFile; // written as a file of the container, whatever its name ends in
    std::string muxer;      // ffmpeg's name of the container
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fps = 60;
};

// ffmpeg's name of the container for a file's extension (.mp4, .m4v, .mov, .mkv, letter case
// ignored); nothing for any other.
std::optional<std::string> containerOf(const std::string& fileName);

// The extensions containerOf knows, for an error message: ".mp4, .m4v, .mov or .mkv".
std::string knownVideoExtensions();

// The arguments after the program name.
std::vector<std::string> ffmpegArguments(const VideoEncoding& encoding);

} // namespace Kyed
