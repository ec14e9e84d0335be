#pragma once
// Kyed::CaptureOutput: where a capture goes and how it ends. A video file is written by ffmpeg
// under a temporary name beside it, FILE.part, and takes its own name only once ffmpeg has
// finished it: a capture that failed leaves no file that looks done. The sound track reaches
// ffmpeg in a WAV file without a name in the temporary folder, which goes away however the
// program ends. A folder of frames receives numbered PNG files and sound.wav.
//
// A capture holds a lock on FILE.part (or on the folder) while it runs: a second capture to the
// same name is refused before it draws anything.

#include "player/capture/ffmpeg_frames.h"
#include "player/capture/ffmpeg_process.h"
#include "player/capture/frame_rate.h"
#include "player/capture/png_frame_files.h"
#include "player/capture/wav_file_writer.h"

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
    // an even size (4:2:0 chroma), no file of its name unless it is to be overwritten, ffmpeg on
    // PATH, and that its temporary file can be made and no other capture writes it; for frames,
    // makes the folder when it is missing, checks that no other capture writes into it, and
    // refuses one that holds a capture's files unless they are to be overwritten, in which case
    // they are removed. Throws std::runtime_error with the message for the user, the names in it
    // printable.
    explicit CaptureOutput(const CaptureRequest& request);
    // Removes the video when it was not finished.
    ~CaptureOutput();
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // A writer of the WAV file of the sound track, to be written and finished before the frames
    // start. Throws std::runtime_error.
    WavFileWriter soundTrackWriter(std::uint32_t rate, std::uint32_t channels,
                                   std::uint32_t channelMask = 0) const;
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
    int lock_ = -1;           // FILE.part or the folder, locked while the capture runs
    int soundTrack_ = -1;     // the video's sound track, a file without a name
    std::optional<FfmpegProcess> process_;
    std::optional<FfmpegFrames> ffmpegFrames_;
    std::optional<PngFrameFiles> pngFrames_;
    bool finished_ = false;
};

} // namespace Kyed
