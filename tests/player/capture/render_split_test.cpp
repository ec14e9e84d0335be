#include "player/capture/capture_timing.h"
#include "player/capture/frame_costs.h"
#include "player/capture/render_part.h"
#include "player/capture/render_split.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <stdexcept>

namespace render_split_test {

namespace {

using Kyed::PartNumber;

// No run-in: a part starts drawing at its first frame.
std::uint64_t noRunIn(std::uint64_t f) {
    return f;
}

TEST(PartNumber, ReadsKOfNWithinTheirBounds) {
    const struct {
        const char* text;
        std::uint32_t index; // 0: refused
        std::uint32_t count;
    } cases[] = {{"2/4", 2, 4}, {"1/1", 1, 1}, {"999/999", 999, 999}, {"04/4", 4, 4},
                 {"0/4", 0, 0}, {"5/4", 0, 0}, {"1/1000", 0, 0},      {"1/0", 0, 0},
                 {"2", 0, 0},   {"a/4", 0, 0}, {"2/4x", 0, 0},        {"-1/4", 0, 0},
                 {"/4", 0, 0},  {"2/", 0, 0},  {" 2/4", 0, 0}};
    for (const auto& c : cases) {
        const std::optional<PartNumber> part = Kyed::parsePartNumber(c.text);
        EXPECT_EQ(part ? part->index : 0u, c.index) << c.text;
        EXPECT_EQ(part ? part->count : 0u, c.count) << c.text;
    }
}

TEST(PartNumber, NamesSortInOrderBesideTheTarget) {
    EXPECT_EQ(Kyed::partName("out/demo.mp4", {2, 4}, ".mkv"), "out/demo.mp4.2of4.mkv");
    EXPECT_EQ(Kyed::partName("frames", {7, 12}, ""), "frames.07of12");
    EXPECT_EQ(Kyed::partName("a.webm", {10, 100}, ".mkv"), "a.webm.010of100.mkv");
    EXPECT_EQ(Kyed::planName("out/demo.mp4", 4), "out/demo.mp4.4parts.plan");
}

// Every part holds a frame at least, they cover the frames in order, and none costs more than
// the mean by the most one frame can add.
void expectBalanced(const std::vector<double>& cost, std::uint32_t count,
                    const std::function<std::uint64_t(std::uint64_t)>& runIn, double limit) {
    const std::vector<std::uint64_t> b = Kyed::splitBoundaries(cost, count, runIn);
    ASSERT_EQ(b.size(), count + 1u);
    EXPECT_EQ(b.front(), 0u);
    EXPECT_EQ(b.back(), cost.size());
    for (std::size_t k = 1; k < b.size(); ++k)
        EXPECT_LT(b[k - 1], b[k]);
    const std::vector<double> parts = Kyed::partCosts(cost, b, runIn);
    const double mean = std::accumulate(parts.begin(), parts.end(), 0.0) / count;
    EXPECT_LE(*std::max_element(parts.begin(), parts.end()), limit * mean);
}

TEST(SplitBoundaries, EvenCostsGiveEvenParts) {
    const std::vector<double> cost(1000, 1.0);
    EXPECT_EQ(Kyed::splitBoundaries(cost, 4, noRunIn),
              (std::vector<std::uint64_t>{0, 250, 500, 750, 1000}));
    EXPECT_EQ(Kyed::splitBoundaries(cost, 1, noRunIn), (std::vector<std::uint64_t>{0, 1000}));
}

TEST(SplitBoundaries, ACostlyStretchGetsShorterParts) {
    // The last third three times as costly as the rest, as the sample's last scenes are.
    std::vector<double> cost(3960, 1.0);
    std::fill(cost.begin() + 2640, cost.end(), 3.0);
    const std::vector<std::uint64_t> b = Kyed::splitBoundaries(cost, 4, noRunIn);
    EXPECT_GT(b[1] - b[0], b[3 + 1] - b[3]);
    expectBalanced(cost, 4, noRunIn, 1.01);
    // A part's run-in counts: parts that start within a long history are shorter.
    const auto history = [](std::uint64_t f) { return f >= 1000 && f < 2000 ? 1000 : f; };
    expectBalanced(cost, 4, history, 1.2);
    // As many parts as frames: a frame each.
    EXPECT_EQ(Kyed::splitBoundaries(std::vector<double>(3, 1.0), 3, noRunIn),
              (std::vector<std::uint64_t>{0, 1, 2, 3}));
    // One frame that costs all: the others share what is left.
    std::vector<double> spike(100, 0.0);
    spike[50] = 1.0;
    const std::vector<std::uint64_t> s = Kyed::splitBoundaries(spike, 4, noRunIn);
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.back(), 100u);
}

// The best boundaries, where they are the only ones that make the costliest part as cheap as it
// can be: by what the frames cost, and by each part's run-in, of a capture from the production's
// start and of one from later on (--from), where the history of a part's first frame may begin
// before the capture's start.
TEST(SplitBoundaries, AreTheBalancedOnes) {
    const std::vector<double> even(10, 1.0);
    // A capture from 104 s at 2 frames a second, each frame following from the two before it (a
    // history that begins a second before its time).
    const auto lastTwoFrames = [](std::uint64_t f) {
        return Kyed::partRunInFirst(f, 104000, {2, 1}, [](std::uint64_t ms) { return ms - 1000; });
    };
    const struct {
        const char* name;
        std::vector<double> cost;
        std::uint32_t count;
        std::function<std::uint64_t(std::uint64_t)> runIn;
        std::vector<std::uint64_t> best;
    } table[] = {
        {"costly ends", {4, 1, 1, 1, 1, 4}, 2, noRunIn, {0, 3, 6}},
        {"a costly start", {3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, noRunIn, {0, 2, 6, 12}},
        {"a frame that costs the most alone", {1, 1, 1, 9, 1, 1, 1}, 3, noRunIn, {0, 3, 4, 7}},
        {"as many parts as frames", {5, 1, 2}, 3, noRunIn, {0, 1, 2, 3}},
        {"a history over the first six frames: the second part starts after it",
         even,
         2,
         [](std::uint64_t f) { return f < 6 ? 0 : f; },
         {0, 6, 10}},
        {"--from, each frame following from the two before it", even, 2, lastTwoFrames, {0, 6, 10}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Kyed::splitBoundaries(row.cost, row.count, row.runIn), row.best);
    }
}

// A part's run-in, in frames of a capture from --from: from where the history of its first frame
// begins, from the capture's first frame when it begins before the capture's start, and none
// when the frame follows from no earlier one.
TEST(SplitBoundaries, APartsRunInIsInFramesOfTheCapture) {
    const Kyed::FrameRate ntsc{30000, 1001};
    const struct {
        const char* name;
        std::uint64_t fromMs;
        Kyed::FrameRate rate;
        std::uint64_t frame;
        std::uint64_t historyStartMs; // of the frame's time
        std::uint64_t first;
    } table[] = {
        {"from 104 s, a history from 102 s", 104000, {2, 1}, 5, 102000, 0},
        {"from 104 s, a history from the capture's start", 104000, {2, 1}, 5, 104000, 0},
        {"from 104 s, a history from 108 s", 104000, {2, 1}, 11, 108000, 8},
        {"from 104 s, no history", 104000, {2, 1}, 11, 109500, 11},
        {"from the start, a history from 1 s", 0, {2, 1}, 5, 1000, 2},
        {"from 1 s at 29.97 Hz, a history from 2 s", 1000, ntsc, 40, 2000, 30},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        std::uint64_t asked = 0;
        EXPECT_EQ(Kyed::partRunInFirst(row.frame, row.fromMs, row.rate,
                                       [&](std::uint64_t ms) {
                                           asked = ms;
                                           return row.historyStartMs;
                                       }),
                  row.first);
        // The history asked of the frame's time in the production.
        EXPECT_EQ(asked, row.fromMs + Kyed::captureFrameTimeMs(row.frame, row.rate));
    }
}

// The render's line differs with everything that changes the pictures or the sound: parts of
// renders that differ in any of it are of another render.
TEST(RenderIdentity, AnythingThatChangesTheRenderChangesItsLine) {
    Kyed::RenderIdentity base;
    base.production = "00112233aabbccdd";
    base.width = 64;
    base.height = 36;
    base.rate = {2, 1};
    base.quality = 0;
    base.samples = 0;
    base.fromMs = 102000;
    base.toMs = 114000;
    base.pictures = "mp4";
    const struct {
        const char* name;
        std::function<void(Kyed::RenderIdentity&)> change;
    } table[] = {
        {"production", [](Kyed::RenderIdentity& r) { r.production = "00112233aabbccde"; }},
        {"width", [](Kyed::RenderIdentity& r) { r.width = 640; }},
        {"height", [](Kyed::RenderIdentity& r) { r.height = 360; }},
        {"rate",
         [](Kyed::RenderIdentity& r) {
             r.rate = {30000, 1001};
         }},
        {"quality", [](Kyed::RenderIdentity& r) { r.quality = 18; }},
        {"no quality", [](Kyed::RenderIdentity& r) { r.quality.reset(); }},
        {"multisampling", [](Kyed::RenderIdentity& r) { r.samples = 4; }},
        {"the output stage's shader", [](Kyed::RenderIdentity& r) { r.shaderOutput = true; }},
        {"from", [](Kyed::RenderIdentity& r) { r.fromMs = 0; }},
        {"to", [](Kyed::RenderIdentity& r) { r.toMs = 120000; }},
        {"the pictures' container", [](Kyed::RenderIdentity& r) { r.pictures = "webm"; }},
    };
    Kyed::RenderIdentity same = base;
    EXPECT_EQ(same.text(), base.text());
    for (const auto& row : table) {
        Kyed::RenderIdentity changed = base;
        row.change(changed);
        EXPECT_NE(changed.text(), base.text()) << row.name;
    }
}

TEST(SplitPlan, ItsTextReadsBackAndDamageIsRefused) {
    const Kyed::SplitPlan plan{"production 12 size 64x36", {0, 10, 25, 40}};
    const std::optional<Kyed::SplitPlan> read = Kyed::parsePlan(Kyed::planText(plan));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->render, plan.render);
    EXPECT_EQ(read->boundaries, plan.boundaries);
    for (const char* damaged :
         {"", "ky render plan 2\nrender x\nboundaries 0 1\n", "ky render plan 1\nrender x\n",
          "ky render plan 1\nrender x\nboundaries 0 1x\n", "ky render plan 1\nboundaries 0 1\n"})
        EXPECT_FALSE(Kyed::parsePlan(damaged)) << damaged;
}

class SharedPlan : public ::testing::Test {
protected:
    std::string path() const { return dir_.file("out.mp4.4parts.plan"); }
    ScratchDirectory dir_;
};

TEST_F(SharedPlan, TheFirstPartPlacesItAndEveryOtherReadsIt) {
    int made = 0;
    const auto make = [&] {
        ++made;
        return Kyed::SplitPlan{"r", {0, 1, 2, 3, 8}};
    };
    EXPECT_EQ(Kyed::sharedPlan(path(), "r", 4, 8, make).boundaries,
              (std::vector<std::uint64_t>{0, 1, 2, 3, 8}));
    const auto other = [&] {
        ++made;
        return Kyed::SplitPlan{"r", {0, 2, 4, 6, 8}};
    };
    EXPECT_EQ(Kyed::sharedPlan(path(), "r", 4, 8, other).boundaries,
              (std::vector<std::uint64_t>{0, 1, 2, 3, 8}));
    EXPECT_EQ(made, 1);
    // Nothing but the plan is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SharedPlan, APlanPlacedMeanwhileWinsOverTheOneMade) {
    const auto make = [&] {
        std::ofstream(path()) << Kyed::planText({"r", {0, 3, 4, 5, 8}});
        return Kyed::SplitPlan{"r", {0, 1, 2, 3, 8}};
    };
    EXPECT_EQ(Kyed::sharedPlan(path(), "r", 4, 8, make).boundaries,
              (std::vector<std::uint64_t>{0, 3, 4, 5, 8}));
}

TEST_F(SharedPlan, APlanOfAnotherRenderOrDamagedIsRefusedAndKept) {
    const auto never = []() -> Kyed::SplitPlan { throw std::logic_error("made"); };
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {Kyed::planText({"other", {0, 1, 2, 3, 8}}),
         "the plan of another render: other (this one: r; remove the plan and its parts)"},
        {Kyed::planText({"r", {0, 1, 2, 8}}), "a damaged plan"},
        {Kyed::planText({"r", {0, 1, 1, 3, 8}}), "a damaged plan"},
        {Kyed::planText({"r", {0, 1, 2, 3, 9}}), "a damaged plan"},
        {"a note\n", "not a plan of parts (remove it)"},
    };
    for (const auto& c : cases) {
        std::ofstream(path(), std::ios::trunc) << c.text;
        try {
            Kyed::sharedPlan(path(), "r", 4, 8, never);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
                << failure.what();
        }
        std::ifstream in(path());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    }
}

TEST(PartRecord, ItsTagsReadBackAndAMissingOrDamagedTagGivesNone) {
    Kyed::PartRecord r;
    r.render = "production 1 size 64x36";
    r.target = "out.mp4";
    r.part = {3, 4};
    r.rate = {30000, 1001};
    r.quality = 0;
    r.firstFrame = 100;
    r.frameCount = 50;
    r.totalFrames = 200;
    r.soundRate = 44100;
    r.firstSound = 147147;
    r.soundCount = 73573;
    r.title = "sample";
    std::map<std::string, std::string> tags;
    for (const std::string& tag : Kyed::partTags(r))
        tags[tag.substr(0, tag.find('='))] = tag.substr(tag.find('=') + 1);
    const std::optional<Kyed::PartRecord> read = Kyed::partRecordOf(tags);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->render, r.render);
    EXPECT_EQ(read->target, r.target);
    EXPECT_EQ(read->part.index, 3u);
    EXPECT_EQ(read->part.count, 4u);
    EXPECT_EQ(read->rate, r.rate);
    EXPECT_EQ(read->quality, 0);
    EXPECT_EQ(read->firstFrame, 100u);
    EXPECT_EQ(read->frameCount, 50u);
    EXPECT_EQ(read->totalFrames, 200u);
    EXPECT_EQ(read->soundRate, 44100u);
    EXPECT_EQ(read->firstSound, 147147u);
    EXPECT_EQ(read->soundCount, 73573u);
    EXPECT_EQ(read->title, "sample");
    // Matroska's tag names come back in capitals, whatever ffprobe prints.
    std::map<std::string, std::string> lower;
    for (const auto& [key, value] : tags)
        lower[key == "KY_PART" ? "ky_part" : key] = value;
    EXPECT_TRUE(Kyed::partRecordOf(lower));
    for (const char* key : {"KY_RENDER", "KY_PART", "KY_FRAMES", "KY_SOUND"}) {
        std::map<std::string, std::string> damaged = tags;
        damaged.erase(key);
        EXPECT_FALSE(Kyed::partRecordOf(damaged)) << key;
        damaged = tags;
        damaged[key] = "x";
        if (std::string(key) != "KY_RENDER") {
            EXPECT_FALSE(Kyed::partRecordOf(damaged)) << key;
        }
    }
    tags["KY_FRAMES"] = "1 2 3 0 1"; // a rate of 0
    EXPECT_FALSE(Kyed::partRecordOf(tags));
}

} // namespace

} // namespace render_split_test
