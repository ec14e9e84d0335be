#include "player/front_end/loading_progress.h"

#include "player/player.h"
#include "player/project/project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(LoadingScreenTime, SpreadsTheProgressOverTheFirstMinute) {
    struct Case {
        std::uint64_t length;
        float fraction;
        std::uint64_t time;
    };
    const Case cases[] = {
        {120000, 0.0f, 0},    {120000, 0.5f, 29999}, {120000, 1.0f, 59999},
        {60000, 1.0f, 59999}, {10000, 1.0f, 9999},   {10000, 0.25f, 2499},
        {1, 1.0f, 0},         {10000, 2.0f, 9999},   {10000, -1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadingScreenTime(c.length, c.fraction), c.time) << c.length << " " << c.fraction;
}

TEST(LoadingScreen, OutroOnlyPastTheProgressSpan) {
    EXPECT_FALSE(hasOutro(0));
    EXPECT_FALSE(hasOutro(59999));
    EXPECT_FALSE(hasOutro(60000));
    EXPECT_TRUE(hasOutro(60001));
}

// The loading project, a player over it on a clock the test moves, and logs of the front end's
// event pumps and shown frames.
class LoadingProgressTest : public ::testing::Test {
protected:
    explicit LoadingProgressTest(std::uint64_t length = 40000) { project.setLength(length); }

    LoadingProgress progress() {
        return LoadingProgress(
            player,
            [this] {
                log.push_back("pump");
                return !quitInPump;
            },
            [this] {
                log.push_back("frame@" + std::to_string(project.currentTimeMs()));
                return !quitInShow;
            },
            [this] { return now; });
    }

    std::string take() {
        std::string joined;
        for (const std::string& entry : log)
            joined += (joined.empty() ? "" : " ") + entry;
        log.clear();
        return joined;
    }

    Kyed::Project project;
    std::uint64_t now = 5000;
    Player player{project, nullptr, [this] { return now; }};
    std::vector<std::string> log;
    bool quitInPump = false;
    bool quitInShow = false;
};

TEST_F(LoadingProgressTest, RedrawsAtMostOncePer32Ms) {
    Kyed::Project::Progress callback = progress();
    struct Step {
        std::uint64_t advance;
        float fraction;
        const char* log;
    };
    // 40000 ms: the bar spans 0 to 39999.
    const Step steps[] = {
        {0, 0.0f, "pump frame@0"},     // the first call draws at once
        {10, 0.1f, "pump"},            // 10 ms later: too early
        {21, 0.2f, "pump"},            // 31 ms after the drawing: still too early
        {1, 0.25f, "pump frame@9999"}, // 32 ms
        {40, 0.2f, "pump frame@9999"}, // the bar never goes back
        {100, 1.0f, "pump frame@39999"},
    };
    for (const Step& step : steps) {
        now += step.advance;
        EXPECT_TRUE(callback("node", step.fraction));
        EXPECT_EQ(take(), step.log) << step.advance << " " << step.fraction;
    }
}

TEST_F(LoadingProgressTest, AQuitStopsTheLoad) {
    Kyed::Project::Progress callback = progress();
    quitInPump = true;
    EXPECT_FALSE(callback("", 0.5f));
    EXPECT_EQ(take(), "pump") << "nothing drawn";

    quitInPump = false;
    quitInShow = true;
    EXPECT_FALSE(callback("", 0.5f)) << "a quit seen while the frame was shown";
    EXPECT_EQ(take(), "pump frame@19999");
}

} // namespace
