// The join's checks of the parts of a split render, on parts that ffmpeg writes here as a part's
// file is: Matroska of pictures (one a frame) and FLAC sound, with the part's tags. Parts that follow
// on one another, a frame each, join into the whole; a part of another render (its multisampling
// another), one whose sound does not start where the part before it ended, one whose sound is
// short of what its tags say by more than Matroska's rounding of its times, and a last part that
// ends before or after the render's last frame are refused, naming the part, and nothing is
// written.

#include "player/capture/capture_join.h"
#include "player/capture/render_part.h"
#include "tests/player/capture/capture_test_support.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace capture_join_test {

namespace {

constexpr std::uint32_t soundRate = 44100;

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The render's line, at the multisampling given.
std::string renderAt(std::int32_t samples) {
    Kyed::RenderIdentity render;
    render.production = "00112233aabbccdd";
    render.width = 64;
    render.height = 36;
    render.rate = {2, 1};
    render.quality = 0;
    render.samples = samples;
    render.toMs = 2000;
    render.pictures = "matroska";
    return render.text();
}

// Part index of count of a render of count frames at 2 a second and a second of sound a frame (the
// frame index - 1 and its second).
Kyed::PartRecord partOf(std::uint32_t index, std::uint32_t count) {
    Kyed::PartRecord record;
    record.render = renderAt(0);
    record.target = "joined.mkv";
    record.part = {index, count};
    record.rate = {2, 1};
    record.quality = 0;
    record.firstFrame = index - 1;
    record.frameCount = 1;
    record.totalFrames = count;
    record.soundRate = soundRate;
    record.firstSound = std::uint64_t{index - 1} * soundRate;
    record.soundCount = soundRate;
    return record;
}

// A part's file and what it holds of its sound.
struct Part {
    std::string name;
    Kyed::PartRecord record;
    std::uint64_t soundHeld;
};

// The command that writes the part's file into dir: its frames and soundHeld samples of its sound,
// with its tags.
std::string partCommand(const ScratchDirectory& dir, const Part& part) {
    std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x36:rate=2:duration=" +
        std::to_string(part.record.frameCount / 2.0) +
        " -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(soundRate) +
        ",atrim=end_sample=" + std::to_string(part.soundHeld) + " -c:v ffv1 -c:a flac";
    for (const std::string& tag : Kyed::partTags(part.record))
        command += " -metadata " + shellQuoted(tag);
    return command + " -f matroska " + shellQuoted(dir.file(part.name));
}

TEST(CaptureJoin, PartsThatFollowOnJoinAndAnyOtherIsRefusedByName) {
    ScratchDirectory dir;
    const auto whole = [](std::uint32_t index, std::uint32_t count) {
        return Part{std::to_string(index) + "of" + std::to_string(count) + ".mkv",
                    partOf(index, count), soundRate};
    };
    const auto second = [&](const std::string& name, std::uint64_t soundHeld) {
        Part part = whole(2, 2);
        part.name = name;
        part.soundHeld = soundHeld;
        return part;
    };
    Part otherRender = second("msaa4.mkv", soundRate);
    otherRender.record.render = renderAt(4);
    Part soundLate = second("late.mkv", soundRate);
    ++soundLate.record.firstSound;
    Part soundEarly = second("early.mkv", soundRate);
    --soundEarly.record.firstSound;
    const std::string damagedSound = "a damaged part (it holds ";
    // Two parts of a frame each that follow on one another, of a render of totalFrames frames:
    // the last ends before the render's last frame, on it, or after it.
    const auto endingIn = [&](const std::string& prefix, std::uint64_t totalFrames) {
        std::vector<Part> parts = {whole(1, 2), whole(2, 2)};
        for (Part& part : parts) {
            part.name = prefix + part.name;
            part.record.totalFrames = totalFrames;
        }
        return parts;
    };
    const struct {
        const char* name;
        std::vector<Part> parts;
        std::string refusal; // of the last part (the start of its message); empty: joined
    } table[] = {
        {"three frames in three parts", {whole(1, 3), whole(2, 3), whole(3, 3)}, ""},
        {"a part at another multisampling",
         {whole(1, 2), otherRender},
         "a part of another render than " + dir.file("1of2.mkv") + "'s (" + renderAt(4) + ", not " +
             renderAt(0) + ")"},
        {"a part whose sound starts a sample after the sound before it ends",
         {whole(1, 2), soundLate},
         "does not follow the part before it"},
        {"a part whose sound starts a sample before the sound before it ends",
         {whole(1, 2), soundEarly},
         "does not follow the part before it"},
        {"a part whose sound is 0.2 s short",
         {whole(1, 2), second("short.mkv", soundRate * 4 / 5)},
         damagedSound},
        {"a part whose sound is 10 ms short",
         {whole(1, 2), second("ms-short.mkv", soundRate - 441)},
         damagedSound},
        {"a last part that ends a frame before the render's last", endingIn("short-render-", 3),
         "ends before the render's last frame"},
        {"a last part that ends a frame after the render's last", endingIn("long-render-", 1),
         "ends after the render's last frame"},
    };
    // Every part's file written at once, then the joins.
    std::string commands;
    for (const auto& row : table) {
        for (const Part& part : row.parts) {
            if (commands.find(shellQuoted(dir.file(part.name))) == std::string::npos)
                commands += partCommand(dir, part) + " & ";
        }
    }
    commands += "fail=0; for job in $(jobs -p); do wait $job || fail=1; done; exit $fail";
    ASSERT_EQ(std::system(("bash -c " + shellQuoted(commands)).c_str()), 0) << commands;
    // The joins at once, each of its own file (each probes its parts, a run of ffprobe each).
    struct Join {
        Kyed::JoinRequest request;
        std::future<std::string> error;
    };
    std::vector<Join> joins(std::size(table));
    for (std::size_t n = 0; n < joins.size(); ++n) {
        Kyed::JoinRequest& request = joins[n].request;
        request.file = dir.file("joined" + std::to_string(n) + ".mkv");
        for (const Part& part : table[n].parts)
            request.parts.push_back(dir.file(part.name));
        joins[n].error = std::async(std::launch::async, [&request] {
            return CaptureTest::errorOf([&] { Kyed::joinParts(request); });
        });
    }
    for (std::size_t n = 0; n < joins.size(); ++n) {
        SCOPED_TRACE(table[n].name);
        const Kyed::JoinRequest& request = joins[n].request;
        const std::string error = joins[n].error.get();
        if (table[n].refusal.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(std::filesystem::exists(request.file));
        } else {
            EXPECT_EQ(error.rfind(request.parts.back() + ": " + table[n].refusal, 0), 0u) << error;
            EXPECT_FALSE(std::filesystem::exists(request.file));
        }
    }
}

} // namespace

} // namespace capture_join_test
