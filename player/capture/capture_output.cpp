#include "player/capture/capture_output.h"

#include "base/text.h"
#include "player/capture/anonymous_file.h"
#include "player/capture/ffmpeg_command.h"

#include <dirent.h>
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
        throw std::runtime_error(printableName(file) + ": cannot be written: the folder " +
                                 printableName(folder) + " does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        throw systemFailure(printableName(file) + ": cannot be written in " +
                            printableName(folder));
}

// A video's file: a folder of its name is never replaced, a file only when asked to.
void requireNewFile(const std::string& file, bool overwrite) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        throw std::runtime_error(printableName(file) + ": is a folder");
    if (!overwrite)
        throw std::runtime_error(printableName(file) +
                                 ": the file exists (--overwrite replaces it)");
}

// The files of a capture into folder: its numbered frames and its sound track.
std::vector<std::string> captureFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    DIR* const directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        throw systemFailure(printableName(folder) + ": the folder cannot be read");
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (isPngFrameName(name) || name == "sound.wav")
            files.push_back(folder + "/" + name);
    }
    ::closedir(directory);
    return files;
}

// A folder of frames holds no other capture's, whose frames beyond the new count would stay and
// mix with the new ones; asked to overwrite, they are removed.
void requireNoFrames(const std::string& folder, bool overwrite) {
    const std::vector<std::string> files = captureFilesIn(folder);
    if (files.empty())
        return;
    if (!overwrite)
        throw std::runtime_error(printableName(folder) +
                                 ": the folder holds a capture's frames (--overwrite replaces "
                                 "them)");
    for (const std::string& file : files) {
        if (std::remove(file.c_str()) != 0 && errno != ENOENT)
            throw systemFailure(printableName(file) + ": cannot be removed");
    }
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
            throw systemFailure(printableName(request.framesFolder) +
                                ": the folder cannot be made");
        struct stat status {};
        if (::stat(request.framesFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw std::runtime_error(printableName(request.framesFolder) + ": not a folder");
        lock_ = ::open(request.framesFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ < 0)
            throw systemFailure(printableName(request.framesFolder) +
                                ": the folder cannot be opened");
        if (!lockForCapture(lock_)) {
            ::close(lock_);
            throw std::runtime_error(printableName(request.framesFolder) +
                                     ": another capture is writing into this folder");
        }
        // Under the lock: the frames of a capture still running are never taken for old ones.
        try {
            requireNoFrames(request.framesFolder, request.overwrite);
        } catch (...) {
            ::close(lock_);
            throw;
        }
        return;
    }
    const std::optional<std::string> muxer = containerOf(request.videoFile);
    if (!muxer)
        throw std::runtime_error(printableName(request.videoFile) +
                                 ": the video file's name must end in " + knownVideoExtensions() +
                                 " (--capture-frames DIR writes PNG files and a WAV file)");
    muxer_ = *muxer;
    if (request.width % 2 != 0 || request.height % 2 != 0)
        throw std::runtime_error("a video of " + std::to_string(request.width) + "x" +
                                 std::to_string(request.height) +
                                 " cannot be encoded: H.264 in yuv420p needs an even width and "
                                 "height");
    requireWritableFolder(request.videoFile);
    requireNewFile(request.videoFile, request.overwrite);
    ffmpeg_ = findOnPath("ffmpeg");
    if (ffmpeg_.empty())
        throw std::runtime_error("ffmpeg was not found on PATH: a video capture needs it (the "
                                 "Debian package ffmpeg); --capture-frames DIR writes PNG files "
                                 "and a WAV file without it");
    // The temporary file is made now, before anything is drawn: a name the file system refuses
    // (too long, no right to write) fails at once. One left by a capture that was killed is
    // reused; ffmpeg writes over it.
    const std::string partialFile = request.videoFile + ".part";
    lock_ = ::open(partialFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0)
        throw systemFailure(printableName(partialFile) + ": cannot be written");
    if (!lockForCapture(lock_)) {
        ::close(lock_);
        throw std::runtime_error(printableName(request.videoFile) +
                                 ": another capture is writing this file (" +
                                 printableName(partialFile) + ")");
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

WavFileWriter CaptureOutput::soundTrackWriter(std::uint32_t rate, std::uint32_t channels,
                                              std::uint32_t channelMask) const {
    if (!request_.framesFolder.empty())
        return WavFileWriter(request_.framesFolder + "/sound.wav", rate, channels, channelMask);
    return WavFileWriter(soundTrack_, "the sound track's temporary file", rate, channels,
                         channelMask);
}

FrameSink& CaptureOutput::startFrames(bool withSound, const std::string& title) {
    if (!request_.framesFolder.empty())
        return pngFrames_.emplace(request_.framesFolder, request_.width, request_.height);
    VideoEncoding encoding;
    encoding.soundFile =
        withSound ? "/dev/fd/" + std::to_string(FfmpegProcess::inheritedDescriptor) : std::string();
    encoding.outputFile = partialFile_;
    encoding.muxer = muxer_;
    encoding.width = request_.width;
    encoding.height = request_.height;
    encoding.rate = request_.rate;
    encoding.quality = request_.quality;
    encoding.title = title;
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
            throw systemFailure(printableName(request_.videoFile) + ": cannot be written");
    }
    finished_ = true;
}

const std::string& CaptureOutput::destination() const {
    return request_.framesFolder.empty() ? request_.videoFile : request_.framesFolder;
}

} // namespace Kyed
