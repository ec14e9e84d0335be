// The quit signals as the program catches them: each one whose handler is the default's or one of
// the program's own is caught while a QuitSignals lives (noted, its descriptor readable) and
// handled as before afterwards; one ignored when the object is made (as nohup leaves SIGHUP) stays
// ignored, and its coming is not noted.

#include "player/linux/window/quit_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <atomic>

namespace quit_signals_test {

namespace {

std::atomic<int> ownHandlerCalls{0};

void ownHandler(int) {
    ownHandlerCalls.fetch_add(1);
}

// Whether the descriptor is readable now.
bool readable(int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

void setHandler(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

void (*handlerOf(int number))(int) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler;
}

TEST(QuitSignals, CatchesEachSignalNotIgnoredAtTheStartAndPutsItsHandlerBack) {
    const struct {
        const char* what;
        void (*atStart)(int);
        bool caught;
    } starts[] = {
        {"the default handler", SIG_DFL, true},
        {"a handler of the program's own", ownHandler, true},
        {"ignored (as nohup leaves SIGHUP)", SIG_IGN, false},
    };
    for (int i = 0; i < QuitSignals::count; ++i) {
        const int number = QuitSignals::numbers[i];
        for (const auto& start : starts) {
            SCOPED_TRACE(::testing::Message() << "signal " << number << ", " << start.what);
            void (*const outside)(int) = handlerOf(number);
            setHandler(number, start.atStart);
            ownHandlerCalls = 0;
            {
                const QuitSignals quit;
                ASSERT_GE(quit.descriptor(), 0);
                EXPECT_FALSE(quit.came());
                EXPECT_FALSE(readable(quit.descriptor())) << "readable before any signal";
                const bool handled = handlerOf(number) != SIG_DFL;
                EXPECT_EQ(handled && handlerOf(number) != start.atStart, start.caught);
                // Raised only where it cannot end the test's process.
                if (handled)
                    ::raise(number);
                EXPECT_EQ(quit.came(), start.caught);
                EXPECT_EQ(readable(quit.descriptor()), start.caught);
                EXPECT_EQ(ownHandlerCalls.load(), 0) << "the program's own handler was called";
            }
            EXPECT_EQ(handlerOf(number), start.atStart) << "not put back";
            setHandler(number, outside);
        }
    }
}

// A signal that came during one object's life is not taken for one of the next.
TEST(QuitSignals, ASignalIsNotedForItsObjectAlone) {
    {
        const QuitSignals first;
        ::raise(SIGTERM);
        ASSERT_TRUE(first.came());
    }
    const QuitSignals next;
    EXPECT_FALSE(next.came());
    EXPECT_FALSE(readable(next.descriptor()));
}

} // namespace

} // namespace quit_signals_test
