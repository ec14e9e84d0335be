#include "player/capture/ffmpeg_process.h"

#include "player/capture/anonymous_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Kyed {

namespace {

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    const std::string folders = path;
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end == start ? "." : folders.substr(start, end - start);
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

FfmpegProcess::FfmpegProcess(const std::string& executable,
                             const std::vector<std::string>& arguments,
                             const std::vector<int>& inheritedFiles) {
    errors_ = makeAnonymousFile("ffmpeg's messages");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(errors_);
        throw systemError("ffmpeg: pipe failed");
    }
    // Everything the child needs is made before fork: the child only redirects and executes.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Made before fork: the child only redirects and executes.
    std::vector<int> movedFiles(inheritedFiles.size());
    pid_ = ::fork();
    if (pid_ == 0) {
        // A group of its own: Ctrl+C in the terminal reaches the capture, which then ends the
        // input in order, and not ffmpeg, which would stop in the middle of a frame.
        ::setpgid(0, 0);
        // Every inherited file first gets a number above all those it and the standard streams
        // are to take (closed on exec), and only then are they placed: placed one by one as they
        // are moved, one would overwrite the number of another not yet moved (the staging file at
        // 3, say, under the sound track put there).
        const int count = static_cast<int>(inheritedFiles.size());
        const int above = firstInheritedDescriptor + count;
        for (int i = 0; i < count; ++i)
            movedFiles[static_cast<std::size_t>(i)] =
                ::fcntl(inheritedFiles[static_cast<std::size_t>(i)], F_DUPFD_CLOEXEC, above);
        ::dup2(fds[0], 0);
        ::dup2(null, 1);
        ::dup2(errors_, 2);
        for (int i = 0; i < count; ++i)
            ::dup2(movedFiles[static_cast<std::size_t>(i)], firstInheritedDescriptor + i);
        ::execv(executable.c_str(), argv.data());
        ::_exit(127);
    }
    const int forkErrno = errno;
    ::close(fds[0]);
    if (null >= 0)
        ::close(null);
    input_ = fds[1];
    if (pid_ < 0) {
        closeInput();
        ::close(errors_);
        errno = forkErrno;
        throw systemError("ffmpeg: cannot start " + executable);
    }
}

FfmpegProcess::~FfmpegProcess() {
    closeInput();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        wait();
    }
    if (errors_ >= 0)
        ::close(errors_);
}

void FfmpegProcess::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(input_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(std::strerror(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void FfmpegProcess::finish() {
    closeInput();
    const int status = wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failWithStatus(status);
}

// The pipe failed: how the child ended tells why (a child killed by a signal breaks the pipe).
void FfmpegProcess::fail(const std::string& cause) {
    closeInput();
    const int status = pid_ > 0 ? wait() : 0;
    if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        failWithStatus(status);
    const std::string text = errorText();
    throw std::runtime_error("ffmpeg failed (" + cause + ")" + (text.empty() ? "" : ":\n" + text));
}

void FfmpegProcess::failWithStatus(int status) {
    std::string cause;
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        cause = "killed by signal " + std::to_string(WTERMSIG(status)) +
                (name != nullptr ? std::string(", ") + name : std::string());
    } else {
        cause = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    const std::string text = errorText();
    throw std::runtime_error("ffmpeg failed (" + cause + ")" + (text.empty() ? "" : ":\n" + text));
}

int FfmpegProcess::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

// The last lines the child wrote on standard error, without the final line feed.
std::string FfmpegProcess::errorText() const {
    constexpr off_t limit = 2000;
    const off_t size = ::lseek(errors_, 0, SEEK_END);
    if (size <= 0)
        return {};
    const off_t from = size > limit ? size - limit : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    const ssize_t got = ::pread(errors_, text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void FfmpegProcess::closeInput() noexcept {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

} // namespace Kyed
