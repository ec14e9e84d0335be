#include "player/capture/capture_output.h"

#include "base/text.h"
#include "player/capture/anonymous_file.h"
#include "player/capture/capture_timing.h"
#include "player/capture/ffmpeg_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

std::runtime_error systemFailure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// bytes in megabytes with one decimal, as the user reads sizes: "23.3 MB".
std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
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

// A video's file: a folder of its name is never replaced, a file only when asked to. The file to
// be replaced, when there is one.
std::optional<FileIdentity> requireNewFile(const std::string& file, bool overwrite) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        throw std::runtime_error(printableName(file) + ": is a folder");
    if (!overwrite)
        throw std::runtime_error(printableName(file) +
                                 ": the file exists (--overwrite replaces it)");
    return FileIdentity{status.st_dev, status.st_ino};
}

// Whether a capture holds the lock on the existing file at path (opened without following a
// link, or waiting for a writer).
bool heldByACapture(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool held = ::flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(file);
    return held;
}

// Room for bytes in the file system of the open file fd (named folder for the user); unchecked
// when it cannot be told.
void requireRoom(int fd, std::uint64_t bytes, const std::string& folder) {
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0)
        return;
    const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    if (free < bytes)
        throw std::runtime_error("the sound track needs " + megabytes(bytes) + " in " +
                                 printableName(folder) + ", which has " + megabytes(free) +
                                 " free");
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
        madeFolder_ = ::mkdir(request.framesFolder.c_str(), 0777) == 0;
        if (!madeFolder_ && errno != EEXIST)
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
    const std::size_t longestName = longestNameBeside(request.videoFile);
    const std::size_t slash = request.videoFile.rfind('/');
    if (request.videoFile.size() - (slash == std::string::npos ? 0 : slash + 1) > longestName) {
        errno = ENAMETOOLONG;
        throw systemFailure(printableName(request.videoFile) + ": cannot be written");
    }
    replaced_ = requireNewFile(request.videoFile, request.overwrite);
    ffmpeg_ = findOnPath("ffmpeg");
    if (ffmpeg_.empty())
        throw std::runtime_error("ffmpeg was not found on PATH: a video capture needs it (the "
                                 "Debian package ffmpeg); --capture-frames DIR writes PNG files "
                                 "and a WAV file without it");
    // The staging file is made new now, before anything is drawn: a name the file system refuses
    // fails at once, and a file of its name (the user's own, or one a stopped or killed capture
    // left, which may be all the user has of it) is kept and the capture refused.
    const std::string staging = stagingName(request.videoFile, longestName);
    lock_ = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (lock_ < 0 && errno == EEXIST) {
        if (heldByACapture(staging))
            throw std::runtime_error(printableName(request.videoFile) +
                                     ": another capture is writing this file (" +
                                     printableName(staging) + ")");
        throw std::runtime_error(printableName(staging) + ": the file exists, and a capture of " +
                                 printableName(request.videoFile) +
                                 " is written under this name (remove or rename it)");
    }
    if (lock_ < 0)
        throw systemFailure(printableName(staging) + ": cannot be written");
    const std::optional<FileIdentity> made = FileIdentity::of(lock_);
    if (!made || !lockForCapture(lock_)) {
        ::close(lock_);
        throw std::runtime_error(printableName(request.videoFile) +
                                 ": another capture is writing this file (" +
                                 printableName(staging) + ")");
    }
    // From here on the staging file is this capture's own, to be removed unless it is finished.
    stagingFile_ = staging;
    staging_ = *made;
    try {
        soundTrack_ = makeAnonymousFile("the sound track");
    } catch (...) {
        removeIfStill(stagingFile_, staging_);
        ::close(lock_);
        throw;
    }
}

CaptureOutput::~CaptureOutput() {
    ffmpegFrames_.reset();
    process_.reset();
    if (!finished_ && !stagingFile_.empty())
        removeIfStill(stagingFile_, staging_);
    if (!finished_ && !request_.framesFolder.empty() &&
        (!pngFrames_ || pngFrames_->written() == 0)) {
        if (soundFile_)
            removeIfStill(request_.framesFolder + "/sound.wav", *soundFile_);
        if (madeFolder_)
            ::rmdir(request_.framesFolder.c_str());
    }
    if (soundTrack_ >= 0)
        ::close(soundTrack_);
    // The lock goes last: no other capture takes the name while the staging file is removed.
    if (lock_ >= 0)
        ::close(lock_);
}

WavFileWriter CaptureOutput::soundTrackWriter(std::uint32_t rate, std::uint32_t channels,
                                              std::uint64_t frames, std::uint32_t channelMask) {
    const std::uint64_t bytes = wavFileBytes(channels, frames);
    if (bytes > maximumWavFileBytes)
        throw std::runtime_error("the sound track of " + std::to_string(frames / rate) +
                                 " s needs " + megabytes(bytes) +
                                 ": more than a WAV file holds (4 GB)");
    soundRate_ = rate;
    soundChannels_ = channels;
    soundChannelMask_ = channelMask;
    if (!request_.framesFolder.empty()) {
        requireRoom(lock_, bytes, request_.framesFolder);
        // Made new, as the frames are: nothing of the user's is written over or followed.
        const std::string path = request_.framesFolder + "/sound.wav";
        const int file =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file < 0)
            throw systemFailure(printableName(path) + ": cannot be written");
        soundFile_ = FileIdentity::of(file);
        // The writer has its own descriptor of the file: this one is closed once it is made.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{file};
        return WavFileWriter(file, path, rate, channels, channelMask);
    }
    const char* folder = std::getenv("TMPDIR");
    requireRoom(soundTrack_, bytes, folder != nullptr && *folder != '\0' ? folder : "/tmp");
    return WavFileWriter(soundTrack_, "the sound track's temporary file", rate, channels,
                         channelMask);
}

FrameSink& CaptureOutput::startFrames(bool withSound, const std::string& title,
                                      const std::vector<std::string>& tags,
                                      std::uint64_t firstFrame) {
    if (!request_.framesFolder.empty())
        return pngFrames_.emplace(request_.framesFolder, request_.width, request_.height,
                                  firstFrame);
    // ffmpeg writes the staging file this capture made, through its descriptor: whatever takes
    // the name meanwhile is never written.
    const auto inherited = [](int n) {
        return "/dev/fd/" + std::to_string(FfmpegProcess::firstInheritedDescriptor + n);
    };
    VideoEncoding encoding;
    encoding.soundFile = withSound ? inherited(0) : std::string();
    encoding.outputFile = inherited(1);
    encoding.muxer = muxer_;
    encoding.width = request_.width;
    encoding.height = request_.height;
    encoding.rate = request_.rate;
    encoding.quality = request_.quality;
    encoding.title = title;
    encoding.pictureMuxer = request_.pictureContainer;
    encoding.tags = tags;
    std::vector<std::string> arguments = ffmpegArguments(encoding);
    arguments.insert(arguments.begin(), "ffmpeg");
    process_.emplace(ffmpeg_, arguments, std::vector<int>{soundTrack_, lock_});
    const std::size_t frameBytes =
        static_cast<std::size_t>(request_.width) * static_cast<std::size_t>(request_.height) * 4;
    return ffmpegFrames_.emplace(*process_, frameBytes);
}

void CaptureOutput::startFfmpeg(const std::string& input,
                                const std::vector<std::string>& arguments) {
    // The input goes into the file without a name that a capture's sound track would take.
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t wrote = ::pwrite(soundTrack_, input.data() + done, input.size() - done,
                                       static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw systemFailure("the list of parts cannot be written to the temporary folder");
        done += static_cast<std::size_t>(wrote);
    }
    std::vector<std::string> command = arguments;
    command.insert(command.begin(), "ffmpeg");
    process_.emplace(ffmpeg_, command, std::vector<int>{soundTrack_, lock_});
}

FinishedCapture CaptureOutput::finish(bool complete, std::uint64_t frames) {
    if (process_) {
        process_->finish();
        finished_ = true;
        return placeVideo(complete);
    }
    finished_ = true;
    if (!complete && soundFile_)
        shortenWavFile(request_.framesFolder + "/sound.wav", soundRate_, soundChannels_,
                       soundChannelMask_, captureSoundFrames(frames, request_.rate, soundRate_));
    return {request_.framesFolder, {}};
}

std::string CaptureOutput::fail(const std::string& reason) {
    std::string text = reason;
    if (process_) {
        const auto name = [&text](int descriptor, const std::string& what) {
            const std::string path =
                "/dev/fd/" + std::to_string(FfmpegProcess::firstInheritedDescriptor + descriptor);
            // ffmpeg names its output "file:/dev/fd/4": the whole of it is the user's file.
            for (const std::string& named : {"file:" + path, path}) {
                for (std::size_t at = text.find(named); at != std::string::npos;
                     at = text.find(named, at + what.size()))
                    text.replace(at, named.size(), what);
            }
        };
        name(1, printableName(request_.videoFile));
        name(0, "the sound track");
    }
    if (!request_.videoFile.empty()) {
        return text + "\n" + printableName(request_.videoFile) +
               (replaced_ ? " is left as it was" : " was not made") +
               ": nothing of the capture is kept";
    }
    const std::uint64_t frames = pngFrames_ ? pngFrames_->written() : 0;
    if (frames == 0)
        return text + "\nnothing of the capture is kept";
    std::string kept = printableName(request_.framesFolder) + " holds the " +
                       std::to_string(frames) + " frames written until then";
    if (soundFile_ && FileIdentity::at(request_.framesFolder + "/sound.wav") == soundFile_) {
        try {
            shortenWavFile(request_.framesFolder + "/sound.wav", soundRate_, soundChannels_,
                           soundChannelMask_,
                           captureSoundFrames(frames, request_.rate, soundRate_));
            kept += " and their sound (sound.wav)";
        } catch (const std::exception& failure) {
            kept +=
                "; sound.wav holds more sound than those frames: " + std::string(failure.what());
        }
    }
    return text + "\n" + kept;
}

// The finished video takes its name: over the file that was there at the start when that is to
// be overwritten and the capture is complete; else only when nothing has the name. Otherwise it
// stays under its staging name, and the user is told why.
FinishedCapture CaptureOutput::placeVideo(bool complete) {
    const std::string& file = request_.videoFile;
    if (replaced_ && FileIdentity::at(file) == replaced_) {
        if (!complete)
            return {stagingFile_, printableName(file) +
                                      " is left as it was: --overwrite replaces it with a whole "
                                      "capture only"};
        if (std::rename(stagingFile_.c_str(), file.c_str()) == 0)
            return {file, {}};
    } else {
        if (renameWithoutReplacing(stagingFile_, file))
            return {file, {}};
        if (errno == EEXIST || errno == ENOTEMPTY || errno == EISDIR)
            return {stagingFile_,
                    printableName(file) + " appeared during the capture and is left as it is"};
    }
    return {stagingFile_,
            "it cannot take the name " + printableName(file) + ": " + std::strerror(errno)};
}

} // namespace Kyed
