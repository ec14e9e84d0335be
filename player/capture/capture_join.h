#pragma once
// The join of a split render (render_split.h): the parts' files, checked to be one render's, all
// there, each whole and in order with no frame or sound sample missing or twice, are made into the
// file the render was for, in the container its name asks. What joins as it is is copied: the
// pictures (each part starts with a picture that needs no other) and, in Matroska, the FLAC sound,
// sample for sample. Only what cannot is encoded once over the whole: the sound into AAC (MP4,
// QuickTime) or Opus (WebM), whose encoders put samples of their own at each start, and the
// pictures when the container does not take the parts' codec (H.264 parts into WebM).
//
// The file is written as a capture writes its video (capture_output.h): under its staging name,
// given its own name only once complete, replacing an existing file only when asked to.

#include "player/capture/capture_output.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kyed {

struct JoinRequest {
    std::string file;               // the video to write
    std::vector<std::string> parts; // the parts' files, in any order
    bool overwrite = false;         // "--overwrite"
};

struct JoinedRender {
    FinishedCapture finished;
    std::uint64_t frames = 0;
    std::uint32_t parts = 0;
};

// Checks the parts and joins them. Throws std::runtime_error with the message for the user, which
// names the part refused and why, or the part that is missing; the file is then left untouched.
JoinedRender joinParts(const JoinRequest& request);

} // namespace Kyed
