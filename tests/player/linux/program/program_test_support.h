#pragma once
// Test support for running the player program: a virtual X display of its own (so tests running at
// the same time never see each other's windows), the program as a child process with a deadline,
// and key presses through the X tools.

#include "tests/player/linux/front_end_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/thread_sanitizer.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace FrontEndTest {

// The lines of text that begin with prefix.
inline std::vector<std::string> linesStartingWith(const std::string& text,
                                                  const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits for the child to end until the deadline; its wait status, or nothing when it still runs.
inline std::optional<int> waitUntil(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0)
            return -1;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// Ends the child: SIGTERM, then SIGKILL when it has not gone within a second.
inline void endChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (!waitUntil(pid, Clock::now() + std::chrono::seconds(1))) {
        ::kill(pid, SIGKILL);
        waitUntil(pid, Clock::now() + std::chrono::seconds(5));
    }
}

// Starts a program found on the path with the arguments (the first names the program), its output
// thrown away; it inherits the open descriptors that are not closed on exec. Its process id.
inline pid_t startQuietProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test program that was killed
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("fork failed");
    return pid;
}

// The fonts an X server offers its clients.
enum class ServerFonts {
    // Its built-in ones alone: SDL's error box finds no font to draw with and fails at once, so a
    // failing player reports on standard error only and never waits for a click, whatever fonts
    // the machine has.
    BuiltIns,
    // Those installed on the machine too (its default font path): an error box shows and waits.
    Installed,
};

// An Xvfb server of its own, on the first free display number (chosen by the server).
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height, ServerFonts fonts = ServerFonts::BuiltIns)
        : width_(width), height_(height) {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // No reset when the last client leaves: a client connecting meanwhile (the player while a
        // screen read ends) would be refused.
        std::vector<std::string> command = {
            "Xvfb",      "-displayfd", std::to_string(fds[1]),
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp",        "-noreset"};
        if (fonts == ServerFonts::BuiltIns)
            command.insert(command.end(), {"-fp", "built-ins"});
        pid_ = startQuietProgram(command);
        ::close(fds[1]);
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[16];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            endChild(pid_);
            throw std::runtime_error("Xvfb did not start");
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() { endChild(pid_); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A command line run with this display.
    std::string command(const std::string& line) const { return "DISPLAY=" + name_ + " " + line; }

private:
    int width_;
    int height_;
    pid_t pid_ = -1;
    std::string name_;
};

struct Colour {
    int red = -1, green = -1, blue = -1; // -1: not read
};

inline std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

inline bool near(const Colour& a, const Colour& b, int tolerance = 8) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// The bytes a command line writes, up to size of them.
inline std::vector<unsigned char> commandOutput(const std::string& command, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, size, pipe));
    ::pclose(pipe);
    return bytes;
}

// What a command line writes, as text (up to 64 KiB).
inline std::string commandText(const std::string& command) {
    const std::vector<unsigned char> bytes = commandOutput(command, 65536);
    return std::string(bytes.begin(), bytes.end());
}

// Polls condition until it holds (true) or the time runs out (false).
template <typename Condition> bool eventually(Condition condition, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(50));
    }
}

// The id of the window titled exactly title, as the X tools take it; empty while there is none.
inline std::string findWindow(const VirtualDisplay& display, const std::string& title) {
    std::string found = commandText(
        display.command("xdotool search --name " + quoted("^" + title + "$") + " 2>/dev/null"));
    found = found.substr(0, found.find('\n'));
    return found;
}

// The rasterising threads llvmpipe gives the player: two, but none under ThreadSanitizer. There
// llvmpipe's threads race on Mesa's own fences (a fence's mutex and condition signalled by a
// rasterising thread while the thread that waited for it already destroys it), in Debian's Mesa,
// which has no symbols that a suppression could name; rasterising on the calling thread, the
// player's own threads are still all checked.
inline std::string llvmpipeThreads() {
#ifdef KY_TEST_THREAD_SANITIZER
    return "LP_NUM_THREADS=0";
#else
    return "LP_NUM_THREADS=2";
#endif
}

// The environment of every run of the player on display (entries for PlayerProcess).
inline std::vector<std::string> playerEnvironment(const VirtualDisplay& display) {
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    return {
        "DISPLAY=" + display.name(),
        // Without it SDL falls back to drawing off-screen when the display cannot be opened, and
        // the program runs on unseen.
        "SDL_VIDEODRIVER=x11",
        llvmpipeThreads(),
        // SDL loads D-Bus by itself and unloads it when it quits; D-Bus's own leftovers are then
        // reported with frames of an unloaded library, which no suppression can name. The front
        // end's code is leak-checked by the tests that run it in-process. The quarantine of freed
        // memory is kept at 16 MB (256 by default): a read after a free still meets poisoned
        // memory until 16 MB more were freed, while the driver's compilers, which allocate and
        // free at a great rate through the program's allocator, no longer take a fresh page for
        // nearly every allocation (a third of a sanitized player's time went to page faults).
        "ASAN_OPTIONS=" + std::string(asanOptions != nullptr ? asanOptions : "") +
            ":detect_leaks=0:quarantine_size_mb=16",
    };
}

// This process's environment with the changes: entries "NAME=value" set a variable, a bare
// "NAME" removes it.
inline std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : changes) {
            const std::string name = change.substr(0, change.find('='));
            replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced)
            env.push_back(entry);
    }
    for (const std::string& change : changes) {
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// Whether the program may pass over file permissions as the test may (run as root, it can
// write in any folder), or is held to them as an ordinary user is.
enum class FilePermissions { AsTheTest, Held };

// The player program run in a directory with extra environment variables; its output goes to
// files in that directory. It is ended when the object goes.
class PlayerProcess {
public:
    PlayerProcess(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment,
                  FilePermissions permissions = FilePermissions::AsTheTest)
        : directory_(directory) {
        std::vector<std::string> args = {KyBuildPaths::player};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = changedEnvironment(environment);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = directory + "/player.out";
        const std::string err = directory + "/player.err";
        // Emptied before the program starts: what an earlier run wrote there is never read as
        // this run's.
        std::ofstream(out, std::ios::trunc);
        std::ofstream(err, std::ios::trunc);

        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // SIGINT and SIGQUIT (Ctrl+C and Ctrl+\ at a terminal) reach the program even when
            // the tests were started as a shell's background job, which ignores them (and the
            // program keeps a signal ignored at its start ignored). A test that ignores another
            // signal for the program (SIGHUP, as nohup does) has it inherited.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            if (permissions == FilePermissions::Held) {
                // The program started here has not the capabilities that let root pass over
                // permissions (an ordinary user has none to drop: the calls then fail harmlessly).
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            }
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int inFd = ::open("/dev/null", O_RDONLY);
            if (outFd < 0 || errFd < 0 || inFd < 0 || ::chdir(directory.c_str()) != 0)
                ::_exit(126);
            ::dup2(inFd, 0);
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
    }
    ~PlayerProcess() {
        if (!status_)
            endChild(pid_);
    }
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The exit code once the program has ended by itself within timeout; -1 when it was ended
    // for taking too long, -2 when a signal ended it.
    int exitCode(milliseconds timeout) {
        if (!status_) {
            status_ = waitUntil(pid_, Clock::now() + timeout);
            if (!status_) {
                endChild(pid_);
                status_ = -1;
                return -1;
            }
        }
        if (*status_ == -1)
            return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -2;
    }

    bool running() {
        if (status_)
            return false;
        status_ = waitUntil(pid_, Clock::now());
        return !status_;
    }

    // Stops the program where it is (SIGSTOP) and lets it go on (SIGCONT): what reaches it
    // meanwhile, such as X events, waits for it.
    void freeze() { ::kill(pid_, SIGSTOP); }
    // Ctrl+C, as a terminal sends it.
    void interrupt() { ::kill(pid_, SIGINT); }
    // Any signal, as kill sends it.
    void signal(int number) { ::kill(pid_, number); }
    void thaw() { ::kill(pid_, SIGCONT); }

    pid_t pid() const { return pid_; }
    std::string standardError() const { return fileText(directory_ + "/player.err"); }
    std::string standardOutput() const { return fileText(directory_ + "/player.out"); }

    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string directory_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs the key-sending command line while the program runs, up to three times; true once it
// succeeded. Each attempt is bounded by the command itself.
//
// After every attempt the keys are released on the display itself (XTEST, no window named). A key
// that ends the program takes its window away between the key's press and its release: xdotool
// then dies of the X error before releasing, and the display would keep the key held down,
// repeating it into every window that gets the focus later (the next player run of the same test
// would end at once).
inline bool sendKeysWhileRunning(const VirtualDisplay& display, PlayerProcess& player,
                                 const std::string& command, const std::string& keys) {
    const std::string release = display.command("xdotool keyup " + keys + " 2>/dev/null");
    for (int attempt = 0; attempt < 3 && player.running(); ++attempt) {
        const bool sent = std::system(command.c_str()) == 0;
        [[maybe_unused]] const int released = std::system(release.c_str());
        if (sent)
            return true;
    }
    return false;
}

// Presses keys in the window with the X id window (as xdotool and xwininfo write it), while the
// program runs; true once they were sent. A test that follows one window through changes of its
// state sends its keys there, not to whatever window carries the title at the moment.
inline bool pressKeysIn(const VirtualDisplay& display, PlayerProcess& player,
                        const std::string& window, const std::string& keys) {
    return sendKeysWhileRunning(
        display, player,
        display.command("timeout 15 xdotool key --window " + window + " --delay 30 " + keys), keys);
}

// The X id of the player's window, titled exactly title, once it shows (within timeout); empty
// when it never does. A test follows that window from then on: keys go to it, whatever else may
// carry the title meanwhile.
inline std::string awaitWindow(const VirtualDisplay& display, PlayerProcess& player,
                               const std::string& title, milliseconds timeout) {
    std::string window;
    eventually([&] { return !(window = findWindow(display, title)).empty() || !player.running(); },
               timeout);
    return window;
}

// Ends the program with Escape in the window with the X id window, pressed again each time the
// program still runs a while later: the end of the program is what counts, not when one key press
// arrives on a loaded machine (Escape pressed twice quits once). Its exit code once it has ended by
// itself within timeout; -1 when it was ended for taking too long, -2 when a signal ended it.
inline int quitWithEscape(const VirtualDisplay& display, PlayerProcess& player,
                          const std::string& window, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (player.running() && Clock::now() < deadline) {
        pressKeysIn(display, player, window, "Escape");
        eventually([&] { return !player.running(); },
                   std::min(milliseconds(5000),
                            std::chrono::duration_cast<milliseconds>(deadline - Clock::now())));
    }
    return player.exitCode(milliseconds(0));
}

} // namespace FrontEndTest
