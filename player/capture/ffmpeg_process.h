#pragma once
// Kyed::FfmpegProcess: the ffmpeg program run as a child with a pipe to its standard input, and
// what it wrote on standard error kept for the error message when it fails.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Kyed {

// The full path of the executable file `program` found in the folders of PATH; empty when none
// has it.
std::string findOnPath(const std::string& program);

class FfmpegProcess {
public:
    // The descriptor number under which the child gets the first of the inherited files:
    // "/dev/fd/3" names it, "/dev/fd/4" the second.
    static constexpr int firstInheritedDescriptor = 3;

    // Starts executable (a path) with the arguments (the first is the program's name as it sees
    // it), and with the open files inheritedFiles as its descriptors 3, 4 and on. Throws
    // std::runtime_error when it cannot be started.
    FfmpegProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::vector<int>& inheritedFiles = {});
    // Ends a child that still runs (its pipe closed, then SIGTERM) and waits for it.
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Writes every byte to the child's standard input. Throws std::runtime_error "ffmpeg failed"
    // with how it ended (its exit status, or the signal that killed it) and its own error text
    // when the child has gone, or the reason when the pipe fails (SIGPIPE must be ignored by the
    // process).
    void write(const void* data, std::size_t size);
    // Closes the pipe (the end of the input) and waits for the child. Throws std::runtime_error
    // "ffmpeg failed:" with its error text unless it ended with status 0.
    void finish();

private:
    [[noreturn]] void fail(const std::string& cause);
    [[noreturn]] void failWithStatus(int status);
    int wait();
    std::string errorText() const;
    void closeInput() noexcept;

    pid_t pid_ = -1;
    int input_ = -1;
    int errors_ = -1; // an unlinked file holding the child's standard error
};

} // namespace Kyed
