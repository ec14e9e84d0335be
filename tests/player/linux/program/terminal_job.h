#pragma once
// Test support: the player program run as a job of a shell with job control, in a terminal of its
// own (a pseudo-terminal). A child of the test stands for the shell: it leads the terminal's
// session, starts the player in a process group of its own, in the terminal's foreground or
// background, reports each time the player stops and when it ends, and moves it to the foreground
// or the background when asked, as "fg" and "bg" do. The test types into the terminal and reads
// its settings.

#include "tests/player/linux/program/program_test_support.h"
#include "tests/support/build_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace FrontEndTest {

class TerminalJob {
public:
    // What the shell saw of the job.
    struct Event {
        bool stopped = false; // else it ended
        int number = 0;       // the signal that stopped it, or its exit status (-1: killed)
    };

    TerminalJob(const std::string& directory, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, bool foreground) {
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const std::string slaveName = ::ptsname(terminal_);
        std::vector<std::string> args = {KyBuildPaths::player};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = changedEnvironment(environment);
        std::vector<char*> argv = pointers(args);
        std::vector<char*> envp = pointers(env);
        const std::string out = directory + "/player.out";
        const std::string err = directory + "/player.err";
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int reports[2];
        int commands[2];
        if (outFd < 0 || errFd < 0 || ::pipe2(reports, O_CLOEXEC) != 0 ||
            ::pipe2(commands, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot start the shell");
        shell_ = ::fork();
        if (shell_ == 0) {
            // Only calls that are safe after a fork from here on.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The test's ends: the shell sees the end of its commands when the test closes them.
            ::close(terminal_);
            ::close(reports[0]);
            ::close(commands[1]);
            runShell(slaveName.c_str(), directory.c_str(), argv.data(), envp.data(), outFd, errFd,
                     reports[1], commands[0], foreground);
        }
        ::close(outFd);
        ::close(errFd);
        ::close(reports[1]);
        ::close(commands[0]);
        reports_ = reports[0];
        commands_ = commands[1];
        if (shell_ < 0)
            throw std::runtime_error("fork failed");
    }

    ~TerminalJob() {
        // The shell kills the job and ends once its commands end.
        ::close(commands_);
        int status = 0;
        ::waitpid(shell_, &status, 0);
        ::close(reports_);
        ::close(terminal_);
    }
    TerminalJob(const TerminalJob&) = delete;
    TerminalJob& operator=(const TerminalJob&) = delete;

    // Types the bytes into the terminal.
    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t written = ::write(terminal_, bytes.data(), bytes.size());
    }

    // The terminal's settings now.
    struct termios settings() const {
        struct termios now {};
        ::tcgetattr(terminal_, &now);
        return now;
    }

    // The next stop or the end within timeout; nothing when neither came.
    std::optional<Event> nextEvent(milliseconds timeout) {
        pollfd report{reports_, POLLIN, 0};
        if (::poll(&report, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        int record[2];
        if (::read(reports_, record, sizeof record) != static_cast<ssize_t>(sizeof record))
            return std::nullopt;
        return Event{record[0] != 0, record[1]};
    }

    // Whether a stop or the end has come and is still to be read.
    bool eventWaiting() const {
        pollfd report{reports_, POLLIN, 0};
        return ::poll(&report, 1, 0) > 0;
    }

    // "bg": the terminal goes back to the shell and the job goes on. "fg": the job gets the
    // terminal and goes on.
    void background() { command('b'); }
    void foreground() { command('f'); }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }

    void command(char c) { [[maybe_unused]] const ssize_t written = ::write(commands_, &c, 1); }

    [[noreturn]] static void runShell(const char* slaveName, const char* directory, char** argv,
                                      char** envp, int outFd, int errFd, int reports, int commands,
                                      bool foreground) {
        ::setsid();
        // The first terminal a session leader opens becomes its controlling terminal.
        const int slave = ::open(slaveName, O_RDWR);
        // A shell ignores the signals of the terminal's job control for itself.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGTTOU, &ignore, nullptr);
        ::sigaction(SIGTTIN, &ignore, nullptr);
        ::sigaction(SIGTSTP, &ignore, nullptr);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            if (foreground)
                ::tcsetpgrp(slave, ::getpid());
            // The job starts with them as a program does (an ignored signal stays ignored across
            // exec).
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            ::sigaction(SIGTTOU, &byDefault, nullptr);
            ::sigaction(SIGTTIN, &byDefault, nullptr);
            ::sigaction(SIGTSTP, &byDefault, nullptr);
            if (::chdir(directory) != 0)
                ::_exit(126);
            ::dup2(slave, 0);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            ::close(slave);
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        ::setpgid(job, job);
        if (foreground)
            ::tcsetpgrp(slave, job);
        for (;;) {
            int status = 0;
            if (::waitpid(job, &status, WUNTRACED | WNOHANG) == job) {
                const bool stopped = WIFSTOPPED(status);
                const int record[2] = {stopped ? 1 : 0, stopped             ? WSTOPSIG(status)
                                                        : WIFEXITED(status) ? WEXITSTATUS(status)
                                                                            : -1};
                [[maybe_unused]] const ssize_t written = ::write(reports, record, sizeof record);
                if (!stopped)
                    ::_exit(0);
            }
            pollfd input{commands, POLLIN, 0};
            if (::poll(&input, 1, 20) <= 0)
                continue;
            char c = 0;
            if (::read(commands, &c, 1) != 1) {
                ::kill(-job, SIGKILL);
                ::waitpid(job, &status, 0);
                ::_exit(0);
            }
            ::tcsetpgrp(slave, c == 'f' ? job : ::getpgrp());
            ::kill(-job, SIGCONT);
        }
    }

    int terminal_ = -1;
    pid_t shell_ = -1;
    int reports_ = -1;
    int commands_ = -1;
};

} // namespace FrontEndTest
