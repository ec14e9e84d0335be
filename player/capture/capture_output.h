#pragma once
// Kyed::CaptureOutput: where a capture goes and how it ends. A video file is written by ffmpeg
// under a temporary name beside it, with the sound track in a temporary WAV file there, and takes
// its own name only once ffmpeg has finished it: a capture that failed leaves no file that looks
// done. A folder of frames receives numbered PNG files and sound.wav.

#include "player/capture/ffmpeg_frames.h"
#include "player/capture/ffmpeg_process.h"
#include "player/capture/frame_rate.h"
#include "player/capture/png_frame_files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Kyed {

struct CaptureRequest {
    std::string videoFile;    // "--capture FILE", or empty
    std::string framesFolder; // "--capture-frames DIR", or empty
    std::int32_t width = 0;
    std::int32_t height = 0;
    FrameRate rate;
    std::optional<int> quality; // "--crf N"
    bool overwrite = false;     // "--overwrite": an existing file or frames are replaced
};

class CaptureOutput {
public:
    // Checks what can be checked before anything is drawn: for a video, the file's extension,
    // an even size (4:2:0 chroma), no file of its name unless it is to be overwritten, that its
    // temporary file can be made, and ffmpeg on PATH; for frames, makes the folder when it is
    // missing, and refuses one that holds a capture's files unless they are to be overwritten,
    // in which case they are removed. Throws std::runtime_error with the message for the user,
    // the names in it printable.
    explicit CaptureOutput(const CaptureRequest& request);
    // Removes the temporary files, and the video when it was not finished.
    ~CaptureOutput();
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // The WAV file to write the sound track into before the frames start.
    const std::string& soundFile() const { return soundFile_; }
    // Starts the writer of the frames (ffmpeg for a video, with the sound track when withSound
    // and the title in its metadata) and gives the sink to hand the frames to. Throws
    // std::runtime_error.
    FrameSink& startFrames(bool withSound, const std::string& title = std::string());
    // Ends the output once every frame has been written: ffmpeg closes the file, which then
    // takes its name. Throws std::runtime_error (the video is then removed).
    void finish();
    // What the user is told the capture went to: the file or the folder.
    const std::string& destination() const;

private:
    CaptureRequest request_;
    std::string ffmpeg_;
    std::string muxer_;
    std::string partialFile_; // the video under its temporary name
    std::string soundFile_;
    std::optional<FfmpegProcess> process_;
    std::optional<FfmpegFrames> ffmpegFrames_;
    std::optional<PngFrameFiles> pngFrames_;
    bool finished_ = false;
};

} // namespace Kyed
