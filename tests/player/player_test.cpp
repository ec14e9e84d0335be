/*
 * Checks playback timing against a clock and a music output that the tests control, then the times
 * at which a project's blocks are prepared, the reduced size used for that, and the letterbox
 * arithmetic. The timing cases are data: for each one runCase makes a project, a FakeMusic and a
 * Player, applies the steps in order and compares the outcome after each. State carries over from
 * step to step, so a step's expected values hold only after the steps before it. The player
 * positions the music ahead by the output delay, which is why 371 is part of many expected
 * numbers.
 */
#include "player/player.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/frame_preparation.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/music_output.h"
#include "player/project/project.h"
#include "player/render/letterbox.h"
#include "tests/player/project/project_test_support.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace player_test {

namespace {

// A music output that logs play, stop and seek, plays or fails as told, and reports the decoder
// position a test sets.
class FakeMusic : public MusicOutput {
public:
    // In milliseconds; runCase replaces it with the length its case gives.
    std::uint64_t length = 100000;
    // The output delay the player has to make up for. At project time 5000, with music that starts
    // at 0, it must seek the music to 5000 + 371 = 5371.
    std::uint32_t latency = 371;
    // Changed by seek and by a DecoderAt step; the test's clock does not move it, so the fake does
    // not run on by itself while playing.
    std::uint64_t decoderPosition = 0;
    // Operations that throw: "latency", "play", "stop", "seek".
    std::set<std::string> failing;
    // Successful operations alone, in call order. Each operation calls fail first, so one that
    // throws leaves no entry and no changed state: with "seek" failing, playing from 5000 logs
    // just "play".
    std::vector<std::string> calls;
    bool playing = false;

    void play() override {
        fail("play");
        calls.push_back("play");
        playing = true;
    }
    void stop() override {
        fail("stop");
        calls.push_back("stop");
        playing = false;
    }
    // The argument is the music's own time, counted from its beginning and not from the project's.
    void seek(std::uint64_t ms) override {
        fail("seek");
        calls.push_back("seek:" + std::to_string(ms));
        decoderPosition = ms;
    }
    bool isPlaying() const override { return playing; }
    std::uint64_t lengthMs() const override { return length; }
    // Asking for the delay can fail too. The player must then run by the clock with no hold at the
    // start: from 0, a tick of 100 gives 100.
    std::uint32_t latencyMs() override {
        fail("latency");
        return latency;
    }
    std::uint64_t position() const override { return decoderPosition; }

    // The calls since the last take, joined by spaces.
    std::string take() {
        std::string joined;
        for (const std::string& call : calls)
            joined += (joined.empty() ? "" : " ") + call;
        // Emptied so that the next step is compared with its own calls only.
        calls.clear();
        return joined;
    }

private:
    void fail(const char* operation) const {
        if (failing.count(operation) != 0)
            throw std::runtime_error("SDL: the device failed");
    }
};

// What a step does to the player or its surroundings. Tick, Advance and Wait move the test's
// clock; the other operations happen at the instant the clock already shows.
enum class Op {
    Play,
    Pause,
    // Reaching length - 1 ends playback and makes tick return false. With a length of 10000, a
    // tick to 9998 plays on, and one more millisecond stops at 9999.
    Tick,         // the clock moves by arg ms, then tick
    // Moves forward only: 3000 asked for at 4000 leaves 4000. A target past the end lands on
    // length - 1 with the result false, so 60000 of 60000 becomes 59999.
    SeekTo,       // to arg
    Advance,      // by arg; the clock moves by 1000 ms first, which advance must not count
    // Unlike SeekTo, a target at the end is ignored instead of shortened. While playing it
    // repositions the music and drops a pending hold: after play from 0, a seek to 0 puts the
    // music at 371 and the next tick of 5 gives 5.
    Seek,         // to arg
    // Counts from the time the clock has reached, not from the last tick's: 5100, 30 ms of waiting
    // and then +2000 give 7130. Going back stops at 0. A target at length - 1 or later is ignored:
    // from 40000 of 60000, +19998 moves to 59998 but +19999 changes nothing.
    SeekRelative, // by arg
    DecoderAt,    // the music's decoder stands at arg (the audio thread moved it on)
    Wait,         // the clock moves by arg ms, with no tick
};

// One action and the whole state expected right after it.
struct Step {
    Op op;
    std::int64_t arg;
    std::uint64_t time; // the project time after the step
    // Written as FakeMusic::take joins them, in call order with single spaces, a seek with its
    // target: "seek:5371 play".
    const char* calls;  // the music calls of the step
    bool playing;       // Player::isPlaying after the step
    // Operations that return nothing leave this at true, as runCase does with its own result.
    bool result = true; // the result of tick, seekTo and advance
};

// One scenario with its starting state. The steps share one player, so inserting or removing one
// shifts the expected values of those that follow.
struct Case {
    const char* name;
    std::uint64_t lengthMs;
    std::uint64_t startMs; // the project time before the first step
    // When false the player is given a null music output, and the fake must stay untouched.
    bool music;
    // The project time at which the music begins. The position sought is project time + delay -
    // this start: at 19729 with a start of 20000 it is 19729 + 371 - 20000 = 100. While that is
    // negative the music stays silent.
    std::uint64_t musicStartMs;
    std::uint64_t musicLengthMs;
    // Names as FakeMusic::fail compares them; a misspelt one would simply not fail, and the case
    // would test something else.
    std::set<std::string> failing;
    std::vector<Step> steps;
};

const char* opName(Op op) {
    switch (op) {
    case Op::Play:
        return "play";
    case Op::Pause:
        return "pause";
    case Op::Tick:
        return "tick";
    case Op::SeekTo:
        return "seekTo";
    case Op::Advance:
        return "advance";
    case Op::Seek:
        return "seek";
    case Op::SeekRelative:
        return "seekRelative";
    case Op::DecoderAt:
        return "decoderAt";
    case Op::Wait:
        return "wait";
    }
    // Reached only by a value outside the enumerators. Without it such a value would run off the
    // end of a function that must return something.
    return "?";
}

// Plays one case through. The traces name the case and the step, counted from 0, so a failed
// expectation can be found in the table.
void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    Kyed::Project project;
    project.setLength(c.lengthMs);
    project.setMusicStart(c.musicStartMs);
    // Set before the player is made, so that it finds the project already standing at the case's
    // start.
    project.setCurrentTime(c.startMs);
    FakeMusic music;
    music.length = c.musicLengthMs;
    music.failing = c.failing;
    std::uint64_t now = 50000; // any clock origin will do
    // Declared after the project, the music and the clock value because it uses all three: locals
    // are destroyed in reverse order, and its destructor still stops the music.
    Player player(project, c.music ? &music : nullptr, [&now] { return now; });

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + opName(step.op) + " " +
                     std::to_string(step.arg));
        // Stands for the operations that return nothing, and matches the default of Step::result.
        bool result = true;
        switch (step.op) {
        case Op::Play:
            player.play();
            break;
        case Op::Pause:
            player.pause();
            break;
        case Op::Tick:
            now += std::uint64_t(step.arg);
            result = player.tick();
            break;
        case Op::SeekTo:
            result = player.seekTo(std::uint64_t(step.arg));
            break;
        case Op::Advance:
            // Time that passed before the call must not count: advance(250) at 1000 has to give
            // 1250, not 2250. The tick of 10 after it gives 1260, so the clock is counted from the
            // call on.
            now += 1000;
            result = player.advance(std::uint64_t(step.arg));
            break;
        case Op::Seek:
            player.seek(std::uint64_t(step.arg));
            break;
        case Op::SeekRelative:
            // The one operation whose argument may be negative, so it is passed on signed; the
            // others are cast to unsigned and need arguments of 0 or more.
            player.seekRelative(step.arg);
            break;
        case Op::DecoderAt:
            // Changes the fake directly and logs nothing, as the position moves without any call
            // from the player.
            music.decoderPosition = std::uint64_t(step.arg);
            break;
        case Op::Wait:
            // The player is not told, so the project time stays until the next call that looks at
            // the clock.
            now += std::uint64_t(step.arg);
            break;
        }
        EXPECT_EQ(project.currentTimeMs(), step.time);
        // Taken at each step even where no call is expected, which also clears the log for the
        // next one.
        EXPECT_EQ(music.take(), step.calls);
        EXPECT_EQ(player.isPlaying(), step.playing);
        EXPECT_EQ(result, step.result);
    }
}

// Short names that keep the playing column of the steps narrow.
constexpr bool P = true;  // playing
constexpr bool S = false; // stopped

TEST(PlayerTiming, FollowsTheClockAndKeepsTheMusicInStep) {
    // The hold in numbers: played from 0 with the music at 0, the music starts at its beginning
    // and the time waits until 371 ms have passed. Ticks of 200 and 170 make 370, so it is still
    // 0; 30 more make 400, and 400 - 371 = 29 is the new time. From 5000 there is no hold, since
    // the music can be positioned ahead instead. Music that starts later begins once time + delay
    // reaches it: 19629 + 371 = 20000.
    const std::vector<Case> cases = {
        {"without music the clock alone moves the time; a pause keeps it",
         60000,
         0,
         false,
         0,
         0,
         {},
         {{Op::Tick, 500, 0, "", S},
          {Op::Play, 0, 0, "", P},
          {Op::Tick, 100, 100, "", P},
          {Op::Tick, 250, 350, "", P},
          {Op::Pause, 0, 350, "", S},
          {Op::Tick, 5000, 350, "", S},
          {Op::Play, 0, 350, "", P},
          {Op::Tick, 40, 390, "", P}}},
        {"from 0 with the music at 0 the time holds for the output delay, then goes on from the "
         "excess",
         60000,
         0,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 0, "seek:0 play", P},
          {Op::Tick, 200, 0, "", P},
          {Op::Tick, 170, 0, "", P},
          {Op::Tick, 30, 29, "", P},
          {Op::Tick, 1000, 1029, "", P}}},
        {"a wait that ends exactly at the output delay moves on from there",
         60000,
         0,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 0, "seek:0 play", P},
          {Op::Tick, 371, 0, "", P},
          {Op::Tick, 10, 10, "", P}}},
        {"from 5000 the music is positioned ahead by the delay and the time moves at once",
         60000,
         5000,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 5000, "seek:5371 play", P},
          {Op::Tick, 100, 5100, "", P},
          {Op::Tick, 16, 5116, "", P}}},
        {"music starting at 20000 stays silent until time + delay reaches it",
         60000,
         19000,
         true,
         20000,
         100000,
         {},
         {{Op::Play, 0, 19000, "", P},
          {Op::Tick, 500, 19500, "stop", P},
          {Op::Tick, 129, 19629, "seek:0 play", P},
          {Op::Tick, 100, 19729, "", P},
          {Op::Pause, 0, 19729, "stop", S},
          {Op::Play, 0, 19729, "seek:100 play", P}}},
        {"the music plays out its end when the time leaves its range (its last frames are yet "
         "to be taken)",
         60000,
         2000,
         true,
         0,
         3000,
         {},
         {{Op::Play, 0, 2000, "seek:2371 play", P},
          {Op::Tick, 600, 2600, "", P},
          {Op::Tick, 29, 2629, "", P},
          {Op::Tick, 100, 2729, "", P}}},
        {"reaching length - 1 ends playback and stops the music",
         10000,
         9000,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 9000, "seek:9371 play", P},
          {Op::Tick, 998, 9998, "", P},
          {Op::Tick, 1, 9999, "stop", S, false},
          {Op::Tick, 10, 9999, "", S},
          {Op::SeekTo, 9999, 9999, "", S, false},
          {Op::Play, 0, 9999, "seek:10370 play", P},
          {Op::Tick, 10, 9999, "", P, false}}},
        {"a step beyond the end lands on length - 1",
         10000,
         9000,
         false,
         0,
         0,
         {},
         {{Op::Play, 0, 9000, "", P}, {Op::Tick, 5000, 9999, "", S, false}}},
        {"seekTo moves only forward",
         60000,
         4000,
         false,
         0,
         0,
         {},
         {{Op::SeekTo, 3000, 4000, "", S},
          {Op::SeekTo, 4000, 4000, "", S},
          {Op::SeekTo, 4500, 4500, "", S},
          {Op::SeekTo, 60000, 59999, "", S, false},
          {Op::SeekTo, 70000, 59999, "", S, false}}},
        {"advance counts from the moment it is called, not from the last tick",
         60000,
         1000,
         false,
         0,
         0,
         {},
         {{Op::Play, 0, 1000, "", P},
          {Op::Advance, 250, 1250, "", P},
          {Op::Tick, 10, 1260, "", P}}},
        {"seekRelative stops at 0 going back and ignores targets at or past the end",
         60000,
         4000,
         false,
         0,
         0,
         {},
         {{Op::SeekRelative, -10000, 0, "", S},
          {Op::SeekRelative, 4000, 4000, "", S},
          {Op::SeekRelative, -2000, 2000, "", S},
          {Op::SeekRelative, -2000, 0, "", S},
          {Op::SeekRelative, 40000, 40000, "", S},
          {Op::SeekRelative, 30000, 40000, "", S},
          {Op::SeekRelative, 19999, 40000, "", S},
          {Op::SeekRelative, 19998, 59998, "", S},
          {Op::SeekRelative, 0, 59998, "", S}}},
        {"a seek while stopped moves the time only; play starts the music there",
         60000,
         0,
         true,
         0,
         100000,
         {},
         {{Op::Seek, 8000, 8000, "", S},
          {Op::Play, 0, 8000, "seek:8371 play", P},
          {Op::Tick, 50, 8050, "", P}}},
        {"a seek while playing repositions the music and restarts the clock",
         60000,
         5000,
         true,
         0,
         30000,
         {},
         {{Op::Play, 0, 5000, "seek:5371 play", P},
          {Op::Tick, 100, 5100, "", P},
          {Op::Seek, 12000, 12000, "seek:12371 play", P},
          {Op::Tick, 20, 12020, "", P},
          {Op::SeekRelative, 30000, 42020, "stop", P},
          {Op::Tick, 20, 42040, "", P},
          {Op::Seek, 60000, 42040, "", P}}},
        {"a seek key while playing counts from the time it came at, keys in a row too",
         60000,
         5000,
         true,
         0,
         30000,
         {},
         {{Op::Play, 0, 5000, "seek:5371 play", P},
          {Op::Tick, 100, 5100, "", P},
          {Op::Wait, 30, 5100, "", P},
          {Op::SeekRelative, 2000, 7130, "seek:7501 play", P},
          {Op::Wait, 30, 7130, "", P},
          {Op::SeekRelative, -2000, 5160, "seek:5531 play", P},
          {Op::Wait, 30, 5160, "", P},
          {Op::SeekRelative, 2000, 7190, "seek:7561 play", P},
          {Op::Tick, 10, 7200, "", P}}},
        {"a seek clears a pending wait for the music",
         60000,
         0,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 0, "seek:0 play", P},
          {Op::Seek, 0, 0, "seek:371 play", P},
          {Op::Tick, 5, 5, "", P}}},
        {"playing again from 0 puts a music that moved on back to its beginning",
         60000,
         0,
         true,
         0,
         100000,
         {},
         {{Op::Play, 0, 0, "seek:0 play", P},
          {Op::Tick, 1000, 629, "", P},
          {Op::DecoderAt, 1100, 629, "", P},
          {Op::Pause, 0, 629, "stop", S},
          {Op::SeekRelative, -2000, 0, "", S},
          {Op::Play, 0, 0, "seek:0 play", P},
          {Op::Tick, 300, 0, "", P},
          {Op::Tick, 100, 29, "", P}}},
        {"a device that cannot be opened leaves the picture running by the clock",
         60000,
         0,
         true,
         0,
         100000,
         {"latency", "play", "stop", "seek"},
         {{Op::Play, 0, 0, "", P},
          {Op::Tick, 100, 100, "", P},
          {Op::Seek, 5000, 5000, "", P},
          {Op::Tick, 100, 5100, "", P},
          {Op::Pause, 0, 5100, "", S},
          {Op::Play, 0, 5100, "", P},
          {Op::Tick, 54898, 59998, "", P},
          {Op::Tick, 1, 59999, "", S, false}}},
        {"a failing music seek leaves the music playing where it was",
         60000,
         5000,
         true,
         0,
         100000,
         {"seek"},
         {{Op::Play, 0, 5000, "play", P},
          {Op::Tick, 100, 5100, "", P},
          {Op::Seek, 20000, 20000, "play", P},
          {Op::Tick, 100, 20100, "", P}}},
    };
    for (const Case& c : cases)
        runCase(c);
}

// A player that goes away while playing must silence its music, and must not throw while doing so.
TEST(PlayerTiming, DestructionStopsTheMusic) {
    Kyed::Project project;
    project.setCurrentTime(1000);
    FakeMusic music;
    {
        // The clock stands still, since only the start and the destruction matter here.
        Player player(project, &music, [] { return std::uint64_t(0); });
        player.play();
        EXPECT_TRUE(music.playing);
    }
    EXPECT_FALSE(music.playing);

    // Only stop fails, so the second player does start the music and its destructor meets the
    // exception.
    music.failing = {"stop"};
    {
        Player player(project, &music, [] { return std::uint64_t(0); });
        player.play();
    } // the failing stop does not escape the destructor
}

TEST(PlayerTiming, UsesTheProjectsMusicByDefault) {
    Kyed::Project project; // no music
    std::uint64_t now = 0;
    // The constructor without a music argument takes the project's own. This project has none, so
    // the time follows the clock with no hold: 40 ms give 40.
    Player player(project, [&now] { return now; });
    player.play();
    now += 40;
    EXPECT_TRUE(player.tick());
    EXPECT_EQ(project.currentTimeMs(), 40u);
    EXPECT_EQ(&player.project(), &project);
}

// The expected times are those of all channels together, in ascending order: 1000 from the second
// channel stands between 500 and 1167 from the first.
TEST(PlayPreparation, EveryBlockIsDrawnAtItsStartItsEndAndAtMostAStepApartBetween) {
    Kyed::Project project;
    project.setLength(10000);
    auto& channels = project.channels();
    channels.push_back(std::make_unique<Kyed::MainChannel>());
    channels.push_back(std::make_unique<Kyed::MainChannel>());
    // Adds a block to a channel. The assertion leaves only this lambda when it fails, not the
    // test, so a refused block also shows in the times compared below.
    const auto place = [&channels](std::size_t channel, std::uint64_t start, std::uint64_t length) {
        std::unique_ptr<Kyed::Effect::TimeBlock> block =
            std::make_unique<Kyed::MainTimeBlock>(start, length, nullptr);
        ASSERT_NE(channels[channel]->blocks().insert(block), channels[channel]->blocks().end());
    };
    place(0, 0, 500);     // shorter than a step: start and last instant
    // Starts right where the block before it ends. Its instants run from 500 to 2501, 2001 ms
    // apart; two spans would exceed the step of 1000, so three of 667 are used: 500, 1167, 1834,
    // 2501.
    place(0, 500, 2002);  // its last instant two steps and a millisecond on: three spans
    place(1, 1000, 1);    // one millisecond: its start alone
    // The block would run to 14000, but the project ends at 10000 and playback ends on 9999, so
    // 9998 is the last time taken.
    place(1, 9000, 5000); // runs past the project's end: up to its last instant but one
    EXPECT_EQ(preparationTimes(project, 1000),
              (std::vector<std::uint64_t>{0, 499, 500, 1000, 1167, 1834, 2501, 9000, 9998}));
    // A step of 0: starts and last instants alone.
    EXPECT_EQ(preparationTimes(project, 0),
              (std::vector<std::uint64_t>{0, 499, 500, 1000, 2501, 9000, 9998}));
    // With a length of 1, time 0 is already length - 1, where playback ends, so no time is left to
    // prepare.
    project.setLength(1);
    EXPECT_TRUE(preparationTimes(project, 1000).empty());
}

// Both sides are divided by the same power of two and rounded down, which keeps the shape nearly
// the same.
TEST(PlayPreparation, TheCornerIsHalvedAlikeAndItsSidesArePowersOfTwoOnlyWhereThePlaysAre) {
    struct CornerCase {
        std::int32_t width, height;
        CornerSize corner;
    };
    const CornerCase cases[] = {
        {1280, 720, {80, 45}},                      // 1280 / 16: no side a power of two
        {640, 360, {80, 45}},                       // 640 / 8
        {1920, 1080, {60, 33}},                     // 1920 / 32
        {128, 72, {64, 36}},                        // 128 / 2: a power of two as the play's
        {80, 45, {80, 45}},                         // small enough already
        {1030, 600, {65, 37}},                      // 1030 / 16 = 64 and 600 / 16 = 37: 64 made 65
        {2, 1, {2, 1}},         {4000, 1, {62, 1}}, // 4000 / 64 = 62.5; a side never below 1
    };
    for (const CornerCase& c : cases) {
        // A side that would become a power of two although the play's is not is made one larger:
        // 1030 / 16 gives 64, so 65 is used. 128 / 2 = 64 stays, because 128 is one itself.
        const CornerSize corner = preparationCorner(c.width, c.height);
        EXPECT_EQ(corner.width, c.corner.width) << c.width << "x" << c.height;
        EXPECT_EQ(corner.height, c.corner.height) << c.width << "x" << c.height;
    }
}

// The box is the largest of the aspect inside the viewport, with the spare room split between two
// sides.
TEST(Letterbox, BoxOfTheAspectCentredInTheViewport) {
    struct BoxCase {
        GlStateCache::Box viewport;
        std::int32_t aspectWidth, aspectHeight;
        GlStateCache::Box box;
    };
    // In the first row the height is 1000 * 9 / 16 = 562, rounded down, and y is (1000 - 562) / 2
    // = 219. A viewport at y = 20 adds its own offset: 239. An aspect with a 0 gives back the
    // viewport unchanged.
    const BoxCase cases[] = {
        {{0, 0, 1000, 1000}, 16, 9, {0, 219, 1000, 562}},    // bars above and below
        {{0, 0, 1920, 1080}, 16, 9, {0, 0, 1920, 1080}},     // same shape
        {{0, 0, 1920, 1080}, 4, 3, {240, 0, 1440, 1080}},    // bars left and right
        {{10, 20, 1000, 1000}, 16, 9, {10, 239, 1000, 562}}, // offset viewport
        {{0, 0, 1001, 500}, 1, 1, {250, 0, 500, 500}},       // odd bar width halves down
        {{0, 0, 16, 9}, 16, 9, {0, 0, 16, 9}},               // size equal to the aspect numbers
        {{0, 0, 0, 0}, 16, 9, {0, 0, 0, 0}},                 // minimised window
        {{0, 0, 1, 1}, 16, 9, {0, 0, 1, 0}},                 // too small to hold a box
        {{0, 0, 640, 0}, 16, 9, {0, 0, 640, 0}},
        {{0, 0, 640, 480}, 0, 9, {0, 0, 640, 480}}, // no usable aspect
    };
    for (const BoxCase& c : cases) {
        // The viewport may be empty, as with a minimised window; the sizes then come out as 0,
        // without a division by zero.
        const GlStateCache::Box box = Kyed::letterboxBox(c.viewport, c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(box, c.box) << c.viewport.width << "x" << c.viewport.height << " at "
                              << c.aspectWidth << ":" << c.aspectHeight << " gives (" << box.x
                              << ", " << box.y << ", " << box.width << ", " << box.height << ")";
    }
}

// Here only a size is wanted, with no position, and it is never smaller than the aspect numbers
// themselves.
TEST(Letterbox, LargestSizeOfTheAspectThatFits) {
    struct SizeCase {
        std::int32_t width, height, aspectWidth, aspectHeight;
        std::int32_t fitWidth, fitHeight;
    };
    // 1920x1200 at 4:3 is limited by its height: 1200 * 4 / 3 = 1600. For 100x5 at 16:9 the height
    // is first raised to 9, and the width then shrinks to 16. An aspect of 0:0 leaves the size
    // alone.
    const SizeCase cases[] = {
        {800, 600, 16, 9, 800, 450},    {1920, 1080, 16, 9, 1920, 1080},
        {1920, 1200, 4, 3, 1600, 1200}, {0, 0, 16, 9, 16, 9}, // raised to the aspect numbers
        {10, 100, 16, 9, 16, 9}, // width raised to 16, then the height fits it
        {100, 5, 16, 9, 16, 9},         {640, 480, 0, 0, 640, 480},
    };
    for (const SizeCase& c : cases) {
        const Kyed::FrameSize size =
            Kyed::fitToAspect(c.width, c.height, c.aspectWidth, c.aspectHeight);
        EXPECT_EQ(size.width, c.fitWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.fitHeight) << c.width << "x" << c.height;
    }
}

} // namespace

} // namespace player_test
