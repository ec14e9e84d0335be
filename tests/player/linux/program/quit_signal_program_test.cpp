// The signals by which a user or the system asks the player to end (SIGTERM, SIGINT, SIGHUP) end it
// at once and cleanly, status 0, in whichever state it is: starting (its window showing), loading,
// showing the loading screen's outro, playing or paused. A signal ignored when the program starts
// (as nohup leaves SIGHUP) stays ignored in each of them. (A signal while an error box waits, and
// during a capture, has tests of its own.)

#include "tests/player/linux/program/player_program_fixture.h"
#include "tests/player/linux/program/show_gate.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace quit_signal_program_test {

namespace {

using namespace FrontEndTest;

// The demo: red for its first second, then green to its end, a minute later. The loading screen
// shows blue, and its outro (where there is one) magenta for a minute: the player shows each far
// longer than the patience of a step, so an end that waits for the outro or the play's end is
// seen as no end. The load of an hour's demo prepares frames for many times that patience in a
// sanitized build, so an end that waits for the load's end is seen as no end too.
constexpr std::uint64_t demoMs = 60000;
constexpr std::uint64_t longDemoMs = 3600000;
constexpr std::uint64_t outroMs = 60000;

enum class State { Loading, Outro, Playing, Paused };

const struct {
    int number;
    const char* name;
} quitSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

const char* nameOf(State state) {
    switch (state) {
    case State::Loading:
        return "loading";
    case State::Outro:
        return "the loading screen's outro";
    case State::Playing:
        return "playing";
    case State::Paused:
        return "paused";
    }
    return "";
}

class QuitSignalProgram : public PlayerProgramFixture {
protected:
    // Starts the player with SIGHUP ignored when it starts (as nohup leaves it) when
    // hangUpIgnored, else handled by default whatever the tests inherited.
    void startWithHangUp(bool hangUpIgnored = false) {
        // The player inherits the disposition as a program started by nohup, or from a terminal,
        // does.
        const auto previous = ::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
        start();
        ::signal(SIGHUP, previous);
    }

    // Starts the player on a demo of lengthMs, with SIGHUP as startWithHangUp leaves it, and waits
    // until it shows the state.
    void startIn(State state, std::uint64_t lengthMs, bool hangUpIgnored = false) {
        makeData(lengthMs, {{0, 1000, 1, 0, 0}, {1000, lengthMs - 1000, 0, 1, 0}}, "", "",
                 state == State::Outro ? outroMs : 0);
        startWithHangUp(hangUpIgnored);
        switch (state) {
        case State::Loading:
            // The loading screen's first frame, drawn before the demo's load begins.
            expectColour(blue, startTimeout);
            break;
        case State::Outro:
            expectColour(magenta, startTimeout);
            break;
        case State::Playing:
            expectOneOf({red, green}, startTimeout);
            break;
        case State::Paused:
            expectOneOf({red, green}, startTimeout);
            press("space Next"); // paused, back to 0
            expectColour(red);
            break;
        }
    }
};

TEST_F(QuitSignalProgram, EachQuitSignalEndsThePlayerAtOnceInEveryState) {
    for (const State state : {State::Loading, State::Outro, State::Playing, State::Paused}) {
        for (const auto& s : quitSignals) {
            SCOPED_TRACE(::testing::Message() << s.name << " while " << nameOf(state));
            startIn(state, state == State::Loading ? longDemoMs : demoMs);
            player_->signal(s.number);
            EXPECT_EQ(player_->exitCode(stepTimeout), 0) << programState();
            EXPECT_EQ(player_->standardError().find("Sanitizer"), std::string::npos)
                << player_->standardError();
        }
    }
}

// A signal that comes as the player's window shows (its request to show held until the signal was
// sent) ends the player before its load goes on: its window never takes the production's title,
// the first thing the load reads after the window and its GL are up.
TEST_F(QuitSignalProgram, EachQuitSignalAsTheWindowShowsEndsThePlayerBeforeItReadsTheProduction) {
    makeData(demoMs, {{0, 1000, 1, 0, 0}, {1000, demoMs - 1000, 0, 1, 0}});
    ShowGate gate(display_);
    for (const auto& s : quitSignals) {
        SCOPED_TRACE(s.name);
        startWithHangUp();
        const unsigned long window = gate.awaitShowRequest(startTimeout);
        ASSERT_NE(window, 0u) << "the window never asked to show; " << programState();
        player_->signal(s.number);
        gate.show(window);
        EXPECT_EQ(gate.nameChangesUntilGone(window, stepTimeout), 0)
            << "the window took a title after the signal; " << programState();
        EXPECT_EQ(player_->exitCode(stepTimeout), 0) << programState();
    }
}

// "nohup player": SIGHUP, ignored when the program starts, changes nothing: the load goes on to
// the play, a paused player answers its keys; SIGTERM then ends it.
TEST_F(QuitSignalProgram, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const State state : {State::Loading, State::Paused}) {
        SCOPED_TRACE(nameOf(state));
        startIn(state, demoMs, true);
        player_->signal(SIGHUP);
        if (state == State::Paused) {
            press("Up"); // 10 s on
            expectColour(green);
        } else {
            expectOneOf({red, green}, startTimeout);
        }
        ASSERT_TRUE(player_->running()) << programState();
        player_->signal(SIGTERM);
        EXPECT_EQ(player_->exitCode(stepTimeout), 0) << programState();
    }
}

} // namespace

} // namespace quit_signal_program_test
