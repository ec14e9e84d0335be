// The helper process the player forks to share the building of the drawing code during the load:
// it never outlives the player and nothing of it is left behind, whether it ends as it should
// (told to at the load's end, it is waited for as it ends while the player plays on), the player
// quits during the load (it is killed at once), it hangs (stopped here, it is killed when the
// player ends) or the player is killed under it.

#include "tests/player/linux/program/player_program_fixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace preparation_helper_test {

namespace {

using namespace FrontEndTest;

class PreparationHelperProgram : public PlayerProgramFixture {
protected:
    void SetUp() override {
        PlayerProgramFixture::SetUp();
        // Processes orphaned below the test come to it: a helper the player left behind is seen
        // here, as a process of the test's own, and reaped.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    // The player's helper once it has set itself up: a child running the player's own program
    // (forked, not started anew) whose output goes to /dev/null. Other children the libraries may
    // start do not pass for it: D-Bus's launcher when SDL finds no session bus, or the task that
    // the leak checker of a sanitized build clones from the player as it ends. 0 while there is
    // none. By then the helper has tied its life to the player's.
    static pid_t helperOf(pid_t player) {
        const std::filesystem::path program = link(player, "exe");
        for (const pid_t child : childrenOf(player)) {
            if (!program.empty() && link(child, "exe") == program &&
                link(child, "fd/2") == "/dev/null")
                return child;
        }
        return 0;
    }

    // The children of a process, those that ended and are not yet waited for included: each of
    // its threads lists those it started.
    static std::vector<pid_t> childrenOf(pid_t parent) {
        std::vector<pid_t> found;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(parent) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;)
                found.push_back(child);
        }
        return found;
    }

    // Where a symbolic link of a process's folder in /proc leads; empty when it cannot be read.
    static std::filesystem::path link(pid_t pid, const std::string& name) {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/" + name, error);
    }

    // The helper of the program just started (it is forked before the window opens).
    pid_t awaitHelper() {
        pid_t helper = 0;
        eventually([&] { return (helper = helperOf(player_->pid())) != 0 || !player_->running(); },
                   startTimeout);
        return helper;
    }
};

// A production of half a second in red: each test waits for the program's own end, which says the
// load is over and the play done (nothing here asks how long either takes).
constexpr std::uint64_t lengthMs = 500;

// Whether a process with that id exists, ended but not yet waited for included.
bool exists(pid_t pid) {
    return std::ifstream("/proc/" + std::to_string(pid) + "/stat").good();
}

TEST_F(PreparationHelperProgram, EndsWithTheLoadOrWithThePlayerAndIsWaitedFor) {
    makeData(lengthMs, {{0, lengthMs, 1, 0, 0}});
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a helper that hangs" : "a helper that runs");
        start();
        const pid_t helper = awaitHelper();
        ASSERT_NE(helper, 0) << programState();
        if (stopped)
            ::kill(helper, SIGSTOP);
        EXPECT_EQ(player_->exitCode(startTimeout), 0) << programState();
        // Waited for by the player: had it been left, it would be the test's now.
        EXPECT_FALSE(exists(helper)) << "the helper was left behind";
        if (exists(helper)) {
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
        }
    }
}

// The state letter of a process (Z: ended, not yet waited for); 0 when there is none.
char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // After the program's name, in parentheses that it may hold itself.
    const std::size_t nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() ? text[nameEnd + 2] : 0;
}

// The helper, ended with the load, is waited for as it ends: the player, playing on, keeps no
// child that ended.
TEST_F(PreparationHelperProgram, IsWaitedForAsItEndsWhileThePlayerPlaysOn) {
    makeData(60000, {{0, 60000, 1, 0, 0}});
    start();
    const pid_t helper = awaitHelper();
    ASSERT_NE(helper, 0) << programState();
    // Playing: the preparation is over, and the helper told to end.
    expectColour(red, startTimeout);
    const auto childrenLeft = [&] { return childrenOf(player_->pid()); };
    EXPECT_TRUE(eventually(
        [&] {
            const std::vector<pid_t> children = childrenLeft();
            return std::find(children.begin(), children.end(), helper) == children.end() ||
                   !player_->running();
        },
        stepTimeout))
        << "the helper, in state " << stateOf(helper) << ", is still the player's child";
    ASSERT_TRUE(player_->running()) << programState();
    for (const pid_t child : childrenLeft())
        EXPECT_NE(stateOf(child), 'Z') << "child " << child << " ended and was not waited for";
    EXPECT_EQ(quit(), 0) << programState();
}

// A quit during the load waits for no helper: one that hangs (stopped here) has been ended by the
// time the player's window goes, where a player that waited for it would keep it a while longer.
TEST_F(PreparationHelperProgram, AQuitDuringTheLoadEndsItAtOnce) {
    // The load of an hour's production outlasts the test.
    constexpr std::uint64_t hourMs = 3600000;
    makeData(hourMs, {{0, hourMs, 1, 0, 0}});
    start();
    const pid_t helper = awaitHelper();
    ASSERT_NE(helper, 0) << programState();
    ::kill(helper, SIGSTOP);
    // The loading screen: the load goes on.
    expectColour(blue, startTimeout);
    player_->signal(SIGTERM);
    EXPECT_TRUE(eventually([&] { return findWindow(display_, title).empty(); }, stepTimeout))
        << programState();
    EXPECT_NE(stateOf(helper), 'T') << "the helper still hangs after the player's window went";
    EXPECT_EQ(player_->exitCode(stepTimeout), 0) << programState();
}

TEST_F(PreparationHelperProgram, EndsWhenThePlayerIsKilled) {
    makeData(lengthMs, {{0, lengthMs, 1, 0, 0}});
    start();
    const pid_t helper = awaitHelper();
    ASSERT_NE(helper, 0) << programState();
    // Stopped, it would wait for ever for what only the player's end can bring.
    ::kill(helper, SIGSTOP);
    player_->signal(SIGKILL);
    EXPECT_EQ(player_->exitCode(stepTimeout), -2);
    // Orphaned, it came to the test: it has ended once it can be waited for.
    int status = 0;
    EXPECT_TRUE(
        eventually([&] { return ::waitpid(helper, &status, WNOHANG) == helper; }, stepTimeout))
        << "the helper outlived the player";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(PreparationHelperProgram, OnASingleCoreThereIsNone) {
    makeData(lengthMs, {{0, lengthMs, 1, 0, 0}});
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &all)) {
            CPU_SET(core, &one);
            break;
        }
    }
    // The player started here inherits the single core.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    start();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    // Looked for until the program has ended: a helper would live through the whole load.
    pid_t child = 0;
    eventually([&] { return (child = helperOf(player_->pid())) != 0 || !player_->running(); },
               startTimeout);
    EXPECT_EQ(child, 0) << "a helper on a single core";
    EXPECT_EQ(player_->exitCode(startTimeout), 0) << programState();
}

} // namespace

} // namespace preparation_helper_test
