// A paused player's rest on a shown window, as the player rests: it lasts at most as long as the
// code says, watched or not; a save in a watched folder (its descriptor readable) ends it at
// once, and so does a signal that ends the program, on whichever thread it lands, which becomes
// SDL's quit event. The rests here may last far longer than the player's: one that is not woken is
// seen waiting its whole length, however loaded the machine.

#include "player/linux/window/quit_signals.h"
#include "player/linux/window/rest.h"
#include "tests/support/gl_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace rest_test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than anything a woken rest takes on a loaded machine; a rest not woken lasts it all.
constexpr milliseconds longRest{20000};

// The quit signals' handlers, for each signal.
struct Handlers {
    struct sigaction actions[QuitSignals::count];
};

Handlers currentHandlers() {
    Handlers current{};
    for (int i = 0; i < QuitSignals::count; ++i)
        ::sigaction(QuitSignals::numbers[i], nullptr, &current.actions[i]);
    return current;
}

class RestOnAWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window_ = SDL_CreateWindow("rest", 0, 0, 64, 64, 0);
        if (window_ == nullptr) {
            if (KyTest::glRequired())
                GTEST_FAIL() << SDL_GetError() << " (KY_TEST_REQUIRE_GL is set)";
            GTEST_SKIP() << SDL_GetError();
        }
        // The window's own events (shown, exposed) are not the tests'.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        atSetUp_ = currentHandlers();
    }
    void TearDown() override {
        // Each test leaves the handlers as it found them: one left behind would be taken by the
        // next test for the one before it.
        const Handlers now = currentHandlers();
        for (int i = 0; i < QuitSignals::count; ++i) {
            EXPECT_EQ(now.actions[i].sa_handler, atSetUp_.actions[i].sa_handler)
                << "the handler of signal " << QuitSignals::numbers[i] << " after the test";
        }
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Rests until an event of the types from first to last is queued (the window's own events may
    // end a rest too: they are taken); true when it came well before a rest that nothing woke
    // would have ended.
    static bool restUntil(Rest& rest, Uint32 first, Uint32 last) {
        const auto began = Clock::now();
        for (;;) {
            rest.until(longRest);
            SDL_PumpEvents();
            SDL_Event event;
            const bool came = SDL_PeepEvents(&event, 1, SDL_GETEVENT, first, last) > 0;
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            const bool early = Clock::now() - began < longRest / 2;
            if (came || !early)
                return came && early;
        }
    }
    // Rests until the watcher's wake (an event type registered by the program).
    static bool restUntilWoken(Rest& rest) { return restUntil(rest, SDL_USEREVENT, SDL_LASTEVENT); }

    // Whether an event of the type is queued (it is taken).
    static bool takes(Uint32 type) {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 1, SDL_GETEVENT, type, type) > 0;
    }

    SDL_Window* window_ = nullptr;
    Handlers atSetUp_{};
};

TEST(RestTimeout, IsTheLimitAskedForBetweenNoneAndTheLongestRest) {
    const struct {
        milliseconds limit;
        int expected;
    } cases[] = {
        {milliseconds(-5), 0},
        {milliseconds(0), 0},
        {milliseconds(1), 1},
        {longestRest - milliseconds(1), int(longestRest.count()) - 1},
        {longestRest, int(longestRest.count())},
        {longestRest + milliseconds(1), int(longestRest.count())},
        {milliseconds::max(), int(longestRest.count())},
        {milliseconds::min(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restTimeoutMs(c.limit, longestRest), c.expected) << c.limit.count() << " ms";
    EXPECT_EQ(longestRest.count(), 100) << "the longest rest of a paused player";
}

// A rest that nothing ends is bounded by the longest rest, even when asked to last for ever: with
// the quit signals watched, or not.
TEST_F(RestOnAWindow, NothingEndsARestButItsBound) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "the quit signals watched" : "nothing watched");
        const QuitSignals quit;
        Rest rest(-1, watched ? quit.descriptor() : -1, milliseconds(50));
        const auto began = Clock::now();
        rest.until(milliseconds::max());
        EXPECT_LT(Clock::now() - began, longRest / 2);
        EXPECT_FALSE(takes(SDL_QUIT));
    }
}

// The watched folder's descriptor readable ends the rest at once: written before the rest began
// or while it lasts, for one rest after another (the maker's loop reads it between them), and
// left unread for the next rest too.
TEST_F(RestOnAWindow, ASaveEndsTheRestAtOnce) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const auto save = [&] { ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1); };
    const auto read = [&] {
        char byte = 0;
        ASSERT_EQ(::read(pipeEnds[0], &byte, 1), 1);
    };
    {
        const QuitSignals quit;
        Rest rest(pipeEnds[0], quit.descriptor(), longRest);
        save();
        EXPECT_TRUE(restUntilWoken(rest)) << "saved before the rest";
        EXPECT_TRUE(restUntilWoken(rest)) << "the save still unread";
        read();
        for (int i = 0; i < 3; ++i) {
            std::thread saver(save);
            EXPECT_TRUE(restUntilWoken(rest)) << "saved during rest " << i;
            saver.join();
            read();
        }
        EXPECT_FALSE(takes(SDL_QUIT));
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// SIGINT, SIGTERM and SIGHUP, sent to the process or to one thread, the main one resting or
// drawing (not resting) or another: SDL's quit event comes at once, watched folder or not, with
// the signals caught for one play as the program catches them. After each play the signals are
// handled as before it.
TEST_F(RestOnAWindow, ASignalThatEndsTheProgramBecomesSdlsQuitAtOnceOnAnyThread) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Looks at the events as a drawing player does between its frames, until SDL's quit event
    // comes; true when it came well before a rest that nothing woke would have ended.
    const auto drawUntilQuit = [] {
        const auto began = Clock::now();
        while (Clock::now() - began < longRest / 2) {
            if (takes(SDL_QUIT))
                return true;
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    };
    for (const int number : QuitSignals::numbers) {
        for (const bool watching : {false, true}) {
            for (const bool resting : {false, true}) {
                for (const bool otherThread : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "signal " << number << (watching ? ", watching" : "")
                                 << (resting ? ", resting" : ", drawing")
                                 << (otherThread ? ", on another thread" : ", to the process"));
                    const Handlers before = currentHandlers();
                    {
                        const QuitSignals quit;
                        Rest rest(watching ? pipeEnds[0] : -1, quit.descriptor(), longRest);
                        std::thread sender([&] {
                            if (otherThread)
                                ::pthread_kill(::pthread_self(), number);
                            else
                                ::kill(::getpid(), number);
                        });
                        EXPECT_TRUE(resting ? restUntil(rest, SDL_QUIT, SDL_QUIT)
                                            : drawUntilQuit());
                        sender.join();
                        EXPECT_TRUE(quit.came());
                        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                    }
                    const Handlers after = currentHandlers();
                    for (int i = 0; i < QuitSignals::count; ++i) {
                        EXPECT_EQ(after.actions[i].sa_handler, before.actions[i].sa_handler)
                            << "the handler of signal " << QuitSignals::numbers[i];
                    }
                }
            }
        }
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace

} // namespace rest_test
