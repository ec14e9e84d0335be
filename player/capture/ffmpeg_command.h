#pragma once
// The ffmpeg command line of a video capture: raw RGBA frames on standard input (rows bottom
// first) and the sound track from a WAV file, encoded as H.264 in yuv420p with AAC sound (FLAC in
// Matroska), or as VP9 with Opus sound in WebM, into the container that the file's extension
// names. The pictures are converted with the BT.709 matrix into limited range and tagged so, as
// players read HD video.

#include "player/capture/frame_rate.h"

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
    FrameRate rate;
    std::optional<int> quality; // the encoder's constant quality (-crf); nothing: its default
    std::string title;          // the file's title in its metadata; empty: none
    // A part of a split render (render_split.h): the pictures take the codec of this container
    // (the final file's) and the sound is FLAC, whatever muxer is (Matroska), and the tags
    // ("KEY=VALUE") go into the file's metadata. Empty: a whole capture.
    std::string pictureMuxer;
    std::vector<std::string> tags;
};

// The constant quality of H.264 when none is given, and the range accepted (lower is better; 0 is
// lossless). VP9 takes the same numbers, with a default of its own.
constexpr int defaultH264Quality = 18;
constexpr int defaultVp9Quality = 31;
constexpr int maximumQuality = 51;

// ffmpeg's name of the container for a file's extension (.mp4, .m4v, .mov, .mkv, .webm, letter
// case ignored); nothing for any other.
std::optional<std::string> containerOf(const std::string& fileName);

// The extensions containerOf knows, for an error message: ".mp4, .m4v, .mov, .mkv or .webm".
std::string knownVideoExtensions();

// A file's name as ffmpeg takes it as a file, whatever it looks like: "-x.mp4" is no option and
// "take2:final.mp4" no protocol.
std::string ffmpegFileName(const std::string& path);

// The sound's codec and its options in the container muxer, and the pictures' at quality.
std::vector<std::string> soundCodec(const std::string& muxer);
std::vector<std::string> pictureCodec(const std::string& muxer, std::optional<int> quality);

// The arguments after the program name.
std::vector<std::string> ffmpegArguments(const VideoEncoding& encoding);

} // namespace Kyed
