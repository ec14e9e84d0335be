// A paused player's rest on a shown window, as the player rests. With its watcher watching the quit
// signals, a rest lasts as long as it is asked to, for ever among them: a save in a watched folder
// (its descriptor readable) ends it, before the rest or during it, rest after rest, however the
// rests and the saves fall (other events ending rests between them, as keys do), and so does a
// signal that ends the program, on whichever thread it lands, which becomes SDL's quit event.
// Where the quit signals are not watched a rest lasts at most the longest rest. The tests wait for
// what ends a rest: a guard ends one that nothing would ever end (long after whatever should end it
// had its chance, however loaded the machine) with an event of its own, which fails the test
// instead of hanging it. Run in the ThreadSanitizer build too: the watcher is a thread of the
// rest's own.

#include "player/linux/window/quit_signals.h"
#include "player/linux/window/rest.h"
#include "tests/support/gl_fixture.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace rest_threads_test {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds forEver = milliseconds::max();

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

// A pipe whose reading end stands for the watched folder's descriptor: a save writes a byte, and
// the maker's loop reads what came.
class Folder {
public:
    Folder() {
        if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0)
            ends_[0] = ends_[1] = -1;
    }
    ~Folder() {
        for (const int end : ends_) {
            if (end >= 0)
                ::close(end);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool ok() const { return ends_[0] >= 0; }
    int descriptor() const { return ends_[0]; }
    void save(char byte = 'x') const { EXPECT_EQ(::write(ends_[1], &byte, 1), 1); }
    // The bytes saved since the last take, without waiting: how many, and the last.
    int take(char* last = nullptr) const {
        int count = 0;
        char bytes[64];
        for (ssize_t got; (got = ::read(ends_[0], bytes, sizeof bytes)) > 0;) {
            count += static_cast<int>(got);
            if (last != nullptr)
                *last = bytes[got - 1];
        }
        return count;
    }

private:
    int ends_[2] = {-1, -1};
};

// Ends a wait that nothing else ends (a rest, or a player's frames until an event comes), long
// after whatever should end it had its chance on a loaded machine, with an event of its own type.
class Guard {
public:
    explicit Guard(Uint32 type) : type_(type), thread_([this] { watch(); }) {}
    ~Guard() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // One wait that the guard watches, from its making to its end.
    class Wait {
    public:
        explicit Wait(Guard& guard) : guard_(guard) { guard_.watching(true); }
        ~Wait() { guard_.watching(false); }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        Guard& guard_;
    };

    // Rests (for ever unless limit says otherwise) until something ends the rest; false when only
    // the guard did.
    bool rest(Rest& rest, milliseconds limit = forEver) {
        {
            const Wait wait(*this);
            rest.until(limit);
        }
        return !ended();
    }
    // Whether the guard's event is queued (it is taken).
    bool ended() const {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 1, SDL_GETEVENT, type_, type_) > 0;
    }

private:
    // Far longer than a woken rest takes on a loaded machine, in a build under ThreadSanitizer.
    static constexpr milliseconds patience{60000};

    void watching(bool watched) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            watched_ = watched;
            ++waits_;
        }
        changed_.notify_one();
    }
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            const std::uint64_t wait = waits_;
            const bool changed =
                changed_.wait_for(lock, patience, [&] { return done_ || waits_ != wait; });
            if (!changed && watched_) {
                SDL_Event event{};
                event.type = type_;
                SDL_PushEvent(&event);
            }
        }
    }

    const Uint32 type_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool watched_ = false;
    bool done_ = false;
    std::uint64_t waits_ = 0; // the changes of watched_
    std::thread thread_;
};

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
        // Registered here, before any rest's: the types of the events the tests push themselves.
        guardType_ = SDL_RegisterEvents(2);
        otherType_ = guardType_ + 1;
        guard_.emplace(guardType_);
    }
    void TearDown() override {
        guard_.reset();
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

    // Rests for ever, rest after rest (the window's own events may end one: they are taken), until
    // an event of the types from first to last is queued; false when only the guard ended a rest.
    bool restUntil(Rest& rest, Uint32 first, Uint32 last) {
        for (;;) {
            const bool woken = guard_->rest(rest);
            SDL_Event event;
            const bool came = SDL_PeepEvents(&event, 1, SDL_GETEVENT, first, last) > 0;
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            if (came || !woken)
                return came && woken;
        }
    }
    // Rests until the watcher's wake: an event of a type registered by the rest, after the tests'.
    bool restUntilWoken(Rest& rest) { return restUntil(rest, otherType_ + 1, SDL_LASTEVENT); }

    // Whether an event of the type is queued (it is taken).
    static bool takes(Uint32 type) {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 1, SDL_GETEVENT, type, type) > 0;
    }
    // Pushes an event of the tests' other type: as a key, it ends a rest and means nothing to it.
    void pushOther() const {
        SDL_Event event{};
        event.type = otherType_;
        SDL_PushEvent(&event);
    }

    SDL_Window* window_ = nullptr;
    Handlers atSetUp_{};
    Uint32 guardType_ = 0;
    Uint32 otherType_ = 0;
    std::optional<Guard> guard_;
};

TEST(RestTimeout, IsTheLimitAskedForBetweenNoneAndTheLongestOrUntilWoken) {
    const milliseconds intMax(std::numeric_limits<int>::max());
    const struct {
        milliseconds limit;
        milliseconds longest;
        int expected;
    } cases[] = {
        {milliseconds(-5), longestRest, 0},
        {milliseconds(0), longestRest, 0},
        {milliseconds(1), longestRest, 1},
        {longestRest - milliseconds(1), longestRest, int(longestRest.count()) - 1},
        {longestRest, longestRest, int(longestRest.count())},
        {longestRest + milliseconds(1), longestRest, int(longestRest.count())},
        {forEver, longestRest, int(longestRest.count())},
        {milliseconds::min(), longestRest, 0},
        // No longest: as long as asked, until woken beyond what SDL counts.
        {milliseconds(-5), forEver, 0},
        {milliseconds(0), forEver, 0},
        {milliseconds(40), forEver, 40},
        {std::chrono::hours(1), forEver, 3600000},
        {intMax - milliseconds(1), forEver, std::numeric_limits<int>::max() - 1},
        {intMax, forEver, -1},
        {forEver, forEver, -1},
        {forEver, intMax, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(restTimeoutMs(c.limit, c.longest), c.expected)
            << c.limit.count() << " ms, at most " << c.longest.count() << " ms";
    }
    EXPECT_EQ(longestRest.count(), 100) << "the longest rest of a paused player";
}

// Without the quit signals watched (not caught), a rest that nothing ends is bounded by the longest
// rest, even when asked to last for ever, a folder watched or not.
TEST_F(RestOnAWindow, AnUnwatchedRestEndsAtItsBound) {
    Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "a folder watched" : "nothing watched");
        Rest rest(watching ? folder.descriptor() : -1, -1, milliseconds(50));
        EXPECT_TRUE(guard_->rest(rest));
        EXPECT_FALSE(takes(SDL_QUIT));
    }
}

// With only the quit signals watched (no folder), a rest asked to last for ever lasts until something
// wakes it: still resting a second on (no rest ends with nothing queued to end it), it ends at once
// on the quit signal that comes then.
TEST_F(RestOnAWindow, ARestWatchingOnlyTheQuitSignalsLastsUntilOneComes) {
    const QuitSignals quit;
    Rest rest(-1, quit.descriptor());
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        std::this_thread::sleep_for(milliseconds(1000));
        sent = true;
        ::kill(::getpid(), SIGTERM);
    });
    int endedByNothing = 0;
    bool quitCame = false;
    while (!quitCame) {
        if (!guard_->rest(rest)) {
            ADD_FAILURE() << "the quit signal did not end the rest";
            break;
        }
        // What ended the rest is still queued (the rest takes no event).
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0)
            ++endedByNothing;
        quitCame = takes(SDL_QUIT);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    sender.join();
    EXPECT_EQ(endedByNothing, 0) << "rests that ended with nothing to end them";
    EXPECT_TRUE(sent) << "a rest ended by SDL's quit event before the signal was sent";
    EXPECT_TRUE(quit.came());
}

// With the quit signals watched, a rest asked to last a moment ends after it, a folder watched or
// not.
TEST_F(RestOnAWindow, AWatchedRestEndsAtItsLimit) {
    Folder folder;
    ASSERT_TRUE(folder.ok());
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "a folder watched" : "the quit signals watched");
        const QuitSignals quit;
        Rest rest(watching ? folder.descriptor() : -1, quit.descriptor());
        EXPECT_TRUE(guard_->rest(rest, milliseconds(20)));
        EXPECT_FALSE(takes(SDL_QUIT));
    }
}

// The watched folder's descriptor readable ends a rest that would last for ever: written before
// the rest began or while it lasts, for one rest after another (the maker's loop reads it between
// them), and left unread for the next rest too.
TEST_F(RestOnAWindow, ASaveEndsARestThatWouldLastForEver) {
    Folder folder;
    ASSERT_TRUE(folder.ok());
    const QuitSignals quit;
    Rest rest(folder.descriptor(), quit.descriptor());
    folder.save();
    ASSERT_TRUE(restUntilWoken(rest)) << "saved before the rest";
    ASSERT_TRUE(restUntilWoken(rest)) << "the save still unread";
    EXPECT_EQ(folder.take(), 1);
    for (int i = 0; i < 3; ++i) {
        std::thread saver([&] { folder.save(); });
        const bool woken = restUntilWoken(rest);
        saver.join();
        ASSERT_TRUE(woken) << "saved during rest " << i;
        folder.take();
    }
    EXPECT_FALSE(takes(SDL_QUIT));
}

// The player's loop, paused and watching: it rests for ever, takes the events that ended the rest
// and then the folder's changes, and draws a save once it has taken it. The saves come one after
// another, each once the one before was taken, wherever the loop is (resting, taking events,
// reading the folder), while other events end rests too, as keys do (then the loop rests again,
// the save not come yet, or come and not taken yet). Each save is taken: no rest misses its wake.
TEST_F(RestOnAWindow, EverySaveWhilePausedIsTakenHoweverTheRestsAndSavesFall) {
    Folder folder;
    ASSERT_TRUE(folder.ok());
    const QuitSignals quit;
    Rest rest(folder.descriptor(), quit.descriptor());
    constexpr int saves = 1000;
    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0; // the saves the loop took
    bool failed = false;
    const auto await = [&](int count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return taken >= count || failed; });
        return !failed;
    };
    std::thread saver([&] {
        std::minstd_rand random(7);
        for (int i = 1; i <= saves && await(i - 1); ++i) {
            // Now at once, now after a few yields: the save falls anywhere in the loop.
            for (int yields = int(random() % 4); yields > 0; --yields)
                std::this_thread::yield();
            folder.save(static_cast<char>(i % 128));
        }
    });
    std::thread keys([&] {
        std::minstd_rand random(11);
        for (int i = 1; i <= saves && await(i - 1); ++i) {
            if (random() % 3 == 0)
                pushOther();
        }
    });
    int rests = 0;
    while (taken < saves) {
        ++rests;
        if (!guard_->rest(rest)) {
            ADD_FAILURE() << "rest " << rests << " not woken, " << taken << " saves taken of "
                          << saves;
            break;
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        char last = 0;
        if (folder.take(&last) > 0) {
            EXPECT_EQ(last, static_cast<char>((taken + 1) % 128));
            const std::lock_guard<std::mutex> lock(mutex);
            ++taken;
            changed.notify_all();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        failed = taken < saves;
        changed.notify_all();
    }
    saver.join();
    keys.join();
    EXPECT_EQ(taken, saves) << "in " << rests << " rests";
}

// SIGINT, SIGTERM and SIGHUP, sent to the process or to one thread, the main one resting (for ever)
// or drawing (not resting) or another: SDL's quit event comes, watched folder or not, with the
// signals caught for one play as the program catches them. After each play the signals are handled
// as before it.
TEST_F(RestOnAWindow, ASignalThatEndsTheProgramBecomesSdlsQuitOnAnyThread) {
    Folder folder;
    ASSERT_TRUE(folder.ok());
    // Looks at the events as a drawing player does between its frames, until SDL's quit event
    // comes (true) or the guard's (false).
    const auto drawUntilQuit = [this] {
        const Guard::Wait wait(*guard_);
        for (;;) {
            if (takes(SDL_QUIT))
                return true;
            if (guard_->ended())
                return false;
            std::this_thread::sleep_for(milliseconds(1));
        }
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
                        Rest rest(watching ? folder.descriptor() : -1, quit.descriptor());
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
}

} // namespace

} // namespace rest_threads_test
