#include "player/capture/capture_output.h"

#include "player/capture/anonymous_file.h"
#include "player/capture/ffmpeg_command.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

std::runtime_error systemFailure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The folder a file goes into must exist and take new files: checked before anything is drawn.
void requireWritableFolder(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw std::runtime_error(file + ": cannot be written: the folder " + folder +
                                 " does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        throw systemFailure(file + ": cannot be written in " + folder);
}

// Locks the open file or folder fd for this capture; false when another capture holds it.
bool lockForCapture(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

CaptureOutput::CaptureOutput(const CaptureRequest& request) : request_(request) {
    if (!request.framesFolder.empty()) {
        if (::mkdir(request.framesFolder.c_str(), 0777) != 0 && errno != EEXIST)
            throw systemFailure(request.framesFolder + ": the folder cannot be made");
        struct stat status {};
        if (::stat(request.framesFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw std::runtime_error(request.framesFolder + ": not a folder");
        lock_ = ::open(request.framesFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ < 0)
            throw systemFailure(request.framesFolder + ": the folder cannot be opened");
        if (!lockForCapture(lock_)) {
            ::close(lock_);
            throw std::runtime_error(request.framesFolder +
                                     ": another capture is writing into this folder");
        }
        return;
    }
    const std::optional<std::string> muxer = containerOf(request.videoFile);
    if (!muxer)
        throw std::runtime_error(request.videoFile + ": the video file's name must end in " +
                                 knownVideoExtensions() +
                                 " (--capture-frames DIR writes PNG files and a WAV file)");
    muxer_ = *muxer;
    if (request.width % 2 != 0 || request.height % 2 != 0)
        throw std::runtime_error("a video of " + std::to_string(request.width) + "x" +
                                 std::to_string(request.height) +
                                 " cannot be encoded: H.264 in yuv420p needs an even width and "
                                 "height");
    requireWritableFolder(request.videoFile);
    ffmpeg_ = findOnPath("ffmpeg");
    if (ffmpeg_.empty())
        throw std::runtime_error("ffmpeg was not found on PATH: a video capture needs it (the "
                                 "Debian package ffmpeg); --capture-frames DIR writes PNG files "
                                 "and a WAV file without it");
    const std::string partialFile = request.videoFile + ".part";
    lock_ = ::open(partialFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0)
        throw systemFailure(partialFile + ": cannot be written");
    if (!lockForCapture(lock_)) {
        ::close(lock_);
        throw std::runtime_error(request.videoFile + ": another capture is writing this file (" +
                                 partialFile + ")");
    }
    // From here on the partial file is this capture's own, to be removed unless it is finished.
    partialFile_ = partialFile;
    try {
        soundTrack_ = makeAnonymousFile("the sound track");
    } catch (...) {
        std::remove(partialFile_.c_str());
        ::close(lock_);
        throw;
    }
}

CaptureOutput::~CaptureOutput() {
    ffmpegFrames_.reset();
    process_.reset();
    if (!finished_ && !partialFile_.empty())
        std::remove(partialFile_.c_str());
    if (soundTrack_ >= 0)
        ::close(soundTrack_);
    // The lock goes last: no other capture takes the name while the partial file is removed.
    if (lock_ >= 0)
        ::close(lock_);
}

WavFileWriter CaptureOutput::soundTrackWriter(std::uint32_t rate, std::uint32_t channels) const {
    if (!request_.framesFolder.empty())
        return WavFileWriter(request_.framesFolder + "/sound.wav", rate, channels);
    return WavFileWriter(soundTrack_, "the sound track's temporary file", rate, channels);
}

FrameSink& CaptureOutput::startFrames(bool withSound) {
    if (!request_.framesFolder.empty())
        return pngFrames_.emplace(request_.framesFolder, request_.width, request_.height);
    VideoEncoding encoding;
    encoding.soundFile =
        withSound ? "/dev/fd/" + std::to_string(FfmpegProcess::inheritedDescriptor) : std::string();
    encoding.outputFile = partialFile_;
    encoding.muxer = muxer_;
    encoding.width = request_.width;
    encoding.height = request_.height;
    encoding.fps = request_.fps;
    std::vector<std::string> arguments = ffmpegArguments(encoding);
    arguments.insert(arguments.begin(), "ffmpeg");
    process_.emplace(ffmpeg_, arguments, soundTrack_);
    const std::size_t frameBytes =
        static_cast<std::size_t>(request_.width) * static_cast<std::size_t>(request_.height) * 4;
    return ffmpegFrames_.emplace(*process_, frameBytes);
}

void CaptureOutput::finish() {
    if (process_) {
        process_->finish();
        if (std::rename(partialFile_.c_str(), request_.videoFile.c_str()) != 0)
            throw systemFailure(request_.videoFile + ": cannot be written");
    }
    finished_ = true;
}

const std::string& CaptureOutput::destination() const {
    return request_.framesFolder.empty() ? request_.videoFile : request_.framesFolder;
}

} // namespace Kyed
