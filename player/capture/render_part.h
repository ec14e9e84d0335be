#pragma once
// What a part of a split render (render_split.h) carries for the join to check it: the render it
// belongs to, where it lies in it and what it holds, as tags of its Matroska file.

#include "player/capture/frame_rate.h"
#include "player/capture/render_split.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kyed {

// The render a part belongs to, as one line: the production's identity (a digest of its data),
// the size, the rate, the quality, the multisampling, the span and the pictures' codec. Parts of
// one render have the same line.
struct RenderIdentity {
    std::string production; // the digest of the production's data, in hexadecimal
    std::int32_t width = 0;
    std::int32_t height = 0;
    FrameRate rate;
    std::optional<int> quality;
    std::int32_t samples = 0;
    bool shaderOutput = false; // "-s": the output stage's shader in place of an sRGB frame buffer
    std::uint64_t fromMs = 0;
    std::uint64_t toMs = 0;
    std::string pictures; // the container whose codec the pictures take ("mp4", "webm", ...)

    std::string text() const;
};

// The part's place in its render and what it holds.
struct PartRecord {
    std::string render; // RenderIdentity::text
    std::string target; // the file the parts are made for, as the capture was asked
    PartNumber part;
    FrameRate rate;
    std::optional<int> quality;
    std::uint64_t firstFrame = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t totalFrames = 0;
    // The sound: its rate, its first sample in the whole's track and its samples; none: silent.
    std::uint32_t soundRate = 0;
    std::uint64_t firstSound = 0;
    std::uint64_t soundCount = 0;
    std::string title;
};

// The part's tags, as ffmpeg's "-metadata" takes them ("KY_PART=2/4").
std::vector<std::string> partTags(const PartRecord& record);

// The record read back from a file's tags (names in any letter case); nothing when a tag is
// missing or does not read.
std::optional<PartRecord> partRecordOf(const std::map<std::string, std::string>& tags);

// A digest of the bytes of the file at path (64-bit FNV-1a, in 16 hexadecimal digits). Throws
// std::runtime_error when it cannot be read.
std::string fileDigest(const std::string& path);

} // namespace Kyed
