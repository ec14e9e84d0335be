#pragma once
// Kyed::CaptureOutput: where a capture goes and how it ends. A video file is written by ffmpeg
// under a staging name beside it, FILE.part (made new: no file of the user's is written over, no
// link followed), and takes its own name only once ffmpeg has finished it: a capture that failed
// leaves no file that looks done, and nothing that appeared at FILE meanwhile is replaced. The
// sound track reaches ffmpeg in a WAV file without a name in the temporary folder, which goes
// away however the program ends. A folder of frames receives numbered PNG files and sound.wav.
//
// A capture holds a lock on FILE.part (or on the folder) while it runs: a second capture to the
// same name is refused before it draws anything.

#include "player/capture/ffmpeg_frames.h"
#include "player/capture/ffmpeg_process.h"
#include "player/capture/file_placing.h"
#include "player/capture/frame_rate.h"
#include "player/capture/png_frame_files.h"
#include "player/capture/wav_file_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kyed {

struct CaptureRequest {
    std::string videoFile;    // "--capture FILE", or empty
    std::string framesFolder; // "--capture-frames DIR", or empty
    std::int32_t width = 0;
    std::int32_t height = 0;
    FrameRate rate;
    std::optional<int> quality; // "--crf N"
    bool overwrite = false;     // "--overwrite": an existing file or frames are replaced
    // A part of a split render (render_split.h): the container whose codec its pictures take (the
    // final file's). Empty for a whole capture.
    std::string pictureContainer;
};

// Where a finished capture is: where it was asked to go, or elsewhere with the reason.
struct FinishedCapture {
    std::string place;
    std::string elsewhere; // empty when the capture is where it was asked to go
};

class CaptureOutput {
public:
    // Checks what can be checked before anything is drawn: for a video, the file's extension,
    // an even size (4:2:0 chroma), no file of its name unless it is to be overwritten, ffmpeg on
    // PATH, and that its staging file can be made new and no other capture writes it; for frames,
    // makes the folder when it is missing, checks that no other capture writes into it, and
    // refuses one that holds a capture's files unless they are to be overwritten, in which case
    // they are removed. Throws std::runtime_error with the message for the user, the names in it
    // printable.
    explicit CaptureOutput(const CaptureRequest& request);
    // Removes what the capture made when it was not finished: an unfinished video; a folder's
    // sound track (and the folder, when the capture made it) when no frame was written.
    ~CaptureOutput();
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // A writer of the WAV file of the sound track of frames sample frames (channelMask: the WAVE
    // speaker bits of its channels), to be written and finished before the pictures start. Throws
    // std::runtime_error, also when the track would not fit in a WAV file or in the free space of
    // its folder.
    WavFileWriter soundTrackWriter(std::uint32_t rate, std::uint32_t channels, std::uint64_t frames,
                                   std::uint32_t channelMask = 0);
    // Starts the writer of the frames (ffmpeg for a video, with the sound track when withSound
    // and the title and the tags ("KEY=VALUE") in its metadata) and gives the sink to hand the
    // frames to, the first PNG file numbered firstFrame. Throws std::runtime_error.
    FrameSink& startFrames(bool withSound, const std::string& title = std::string(),
                           const std::vector<std::string>& tags = {}, std::uint64_t firstFrame = 0);
    // Writes the video from other files instead (the join of parts): ffmpeg runs with the
    // arguments (after its name), in which "/dev/fd/3" is a file holding input and "/dev/fd/4"
    // the video to write. finish then waits for it. Throws std::runtime_error.
    void startFfmpeg(const std::string& input, const std::vector<std::string>& arguments);
    // Ends the output once every frame handed over has been written; complete when they are all
    // the capture's frames, not those until a stop. ffmpeg closes the video, which then takes its
    // name unless something else has it meanwhile, or a stopped capture would replace an older
    // complete one; a folder's sound track is cut to the frames. Throws std::runtime_error (an
    // unfinished video is then removed).
    FinishedCapture finish(bool complete, std::uint64_t frames);
    // Ends a capture that failed with reason (an error's text) instead, and gives the text to
    // report: the reason, with the files ffmpeg was handed by descriptor named as what they are
    // (the video FILE, the sound track), then what the capture leaves. A video leaves nothing:
    // FILE is not made, or an older FILE stays as it was. A folder keeps the frames written until
    // then with their sound, the sound track cut to those frames; nothing when there are none.
    std::string fail(const std::string& reason);

private:
    FinishedCapture placeVideo(bool complete);

    CaptureRequest request_;
    std::string ffmpeg_;
    std::string muxer_;
    std::string stagingFile_;               // the video under its staging name
    FileIdentity staging_;                  // the staging file this capture made
    std::optional<FileIdentity> replaced_;  // the file to overwrite, as it was at the start
    bool madeFolder_ = false;               // the folder of frames was made by the capture
    std::optional<FileIdentity> soundFile_; // the folder's sound track, once made
    std::uint32_t soundRate_ = 0;
    std::uint32_t soundChannels_ = 0;
    std::uint32_t soundChannelMask_ = 0;
    int lock_ = -1;       // the staging file or the folder, locked while the capture runs
    int soundTrack_ = -1; // the video's sound track, a file without a name
    std::optional<FfmpegProcess> process_;
    std::optional<FfmpegFrames> ffmpegFrames_;
    std::optional<PngFrameFiles> pngFrames_;
    bool finished_ = false;
};

} // namespace Kyed
