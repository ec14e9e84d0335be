// A production without a loading screen loads with a progress of its own: a quit signal during its
// load stops the load at once (its reader told to stop at its next step), as the loading screen's
// progress does.

#include "player/linux/program/loading_screen.h"
#include "player/linux/window/quit_signals.h"
#include "player/linux/window/sdl_session.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace loading_screen_test {

namespace {

TEST(LoadProgress, AQuitSignalStopsALoadWithoutALoadingScreen) {
    for (const int number : QuitSignals::numbers) {
        SCOPED_TRACE(::testing::Message() << "signal " << number);
        const QuitSignals quit;
        const SdlSession session;
        const Kyed::Project::Progress progress = loadProgress(nullptr, session, quit);
        EXPECT_TRUE(progress("a node", 0.25f)) << "the load goes on while no signal came";
        ASSERT_EQ(::raise(number), 0);
        EXPECT_FALSE(progress("a node", 0.5f)) << "the load goes on after the signal";
    }
}

} // namespace

} // namespace loading_screen_test
