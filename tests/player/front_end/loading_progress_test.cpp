#include "player/front_end/loading_progress.h"

#include "player/front_end/load_shares.h"
#include "player/player.h"
#include "player/project/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace loading_progress_test {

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
                drawnAtWork.push_back(workMs);
                now += drawingMs;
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
    // The loading work reported so far, and where in it each drawing happened; a drawing moves
    // the clock by drawingMs.
    std::uint64_t workMs = 0;
    std::vector<std::uint64_t> drawnAtWork;
    std::uint64_t drawingMs = 0;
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

// A load as the reader reports it: a report per millisecond of work with the fraction rising to
// 1 over 3 s, then the two closing reports at 1, with drawings of several costs.
TEST_F(LoadingProgressTest, SlowDrawingsTakeABoundedShareOfTheLoad) {
    const std::uint64_t drawingCosts[] = {0, 3, 10, 100, 700};
    constexpr std::uint64_t reports = 3000;
    for (const std::uint64_t cost : drawingCosts) {
        SCOPED_TRACE("drawing takes " + std::to_string(cost) + " ms");
        drawingMs = cost;
        workMs = 0;
        drawnAtWork.clear();
        log.clear();
        Kyed::Project::Progress callback = progress();
        for (std::uint64_t i = 0; i <= reports + 2; ++i) {
            const float fraction =
                i >= reports ? 1.0f : static_cast<float>(i) / static_cast<float>(reports);
            ASSERT_TRUE(callback("node", fraction));
            ++now;
            ++workMs;
        }
        ASSERT_GE(drawnAtWork.size(), 2u);
        EXPECT_EQ(drawnAtWork.front(), 0u) << "the first report draws at once";
        EXPECT_EQ(drawnAtWork.back(), reports) << "the first report of the whole progress draws";
        const auto lastFrame = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) {
            return e.rfind("frame@", 0) == 0;
        });
        ASSERT_NE(lastFrame, log.rend());
        EXPECT_EQ(*lastFrame, "frame@39999") << "the last picture is the full bar";
        // Between the drawings in the middle: at least 32 ms of work, and at least
        // loadingWorkPerDrawing times what a drawing takes.
        const std::uint64_t least = std::max(loadingRedrawIntervalMs, loadingWorkPerDrawing * cost);
        for (std::size_t d = 1; d + 1 < drawnAtWork.size(); ++d)
            EXPECT_GE(drawnAtWork[d] - drawnAtWork[d - 1], least) << "drawing " << d;
        const std::uint64_t drawingTime = drawnAtWork.size() * cost;
        EXPECT_LE(drawingTime, 3 * cost + reports / loadingWorkPerDrawing)
            << drawnAtWork.size() << " drawings";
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

TEST(LoadShares, ReadingFillsTheFirstShareOfTheBarAndPreparingTheRestUpToTheEnd) {
    std::vector<std::pair<std::string, float>> reports;
    bool answer = true;
    const Kyed::Project::Progress bar = [&](const char* name, float fraction) {
        reports.emplace_back(name, fraction);
        return answer;
    };
    EXPECT_TRUE(readingProgress(bar)("node", 0.5f));
    EXPECT_TRUE(readingProgress(bar)("last", 1.0f));
    EXPECT_TRUE(preparingProgress(bar)(0.0f));
    answer = false;
    EXPECT_FALSE(preparingProgress(bar)(1.0f));
    const std::vector<std::pair<std::string, float>> expected = {
        {"node", 0.5f * readingShareOfLoad},
        {"last", readingShareOfLoad},
        {"", readingShareOfLoad},
        {"", 1.0f}};
    EXPECT_EQ(reports, expected);
    EXPECT_FALSE(readingProgress({}));
    EXPECT_FALSE(preparingProgress({}));
}

} // namespace

} // namespace loading_progress_test
