// The sample production prepared as the player prepares it while the loading screen shows, then
// played: no frame of the play makes a GL object or allocates texture or buffer storage, neither
// playing through in order nor after seeks back and forth. A frame that does (a target made at a
// scene's first frame, a program linked for a kernel size that the preparation did not meet)
// fails this test, named by the effects shown and the calls made.

#include "gfx/state/gl_state_cache.h"
#include "player/frame_preparation.h"
#include "player/player.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/window_samples.h"
#include "tests/tools/gl/loaded_sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace prepared_play_test {

namespace {

// 5 frames a second: every block of the sample is drawn some thirty times.
constexpr std::uint64_t frameMs = 200;

class PreparedPlay : public KyTest::GlTest {};

// Creating calls by the effects shown, with the time of the first frame that made one.
class CreationLog {
public:
    // Takes the calls the counter holds, made by the frame at t, and forgets them.
    void takeFrame(KyTest::GlCallCounter& counter, const Kyed::Project& project, std::uint64_t t) {
        for (const KyTest::GlCall& call : counter.calls()) {
            if (!KyTest::createsObjectOrStorage(call))
                continue;
            Entry& entry =
                entries_.try_emplace(KyTest::effectsAt(project, t), Entry{t, {}}).first->second;
            entry.calls.insert(call.name);
        }
        counter.clear();
    }

    bool empty() const { return entries_.empty(); }

    std::string report() const {
        std::ostringstream out;
        for (const auto& [effects, entry] : entries_) {
            out << effects << ", first at " << entry.firstTime << " ms:";
            for (const std::string& name : entry.calls)
                out << ' ' << name;
            out << '\n';
        }
        return out.str();
    }

private:
    struct Entry {
        std::uint64_t firstTime;
        std::set<std::string> calls;
    };
    std::map<std::string, Entry> entries_;
};

TEST_F(PreparedPlay, NoFrameMakesAnObjectOrStorageInOrderOrAfterSeeks) {
    // Multisampled targets, as a play with the default multisampling makes them, drawn off screen
    // at a size of the play's own (the output stage's path), small (what a frame makes does not
    // hang on its size) but larger than the corner the preparation draws in first, so that a
    // target left at that corner's size is made again in the play and fails the test.
    const KyTest::WindowSamples samples(4);
    KyTest::LoadedSample sample;
    Kyed::Project& project = sample.project();
    Player player(project, nullptr);
    const int width = 2 * smallWidth;
    const int height = width * 9 / 16;
    glStateCache.bindFramebuffer(0);
    glStateCache.setViewport(0, 0, width, height);
    player.setRenderSize(width, height);
    ASSERT_TRUE(prepareFrames(player, {}));

    KyTest::GlCallCounter counter;
    CreationLog inOrder;
    const std::uint64_t length = project.lengthMs();
    for (std::uint64_t t = 0; t + 1 < length; t += frameMs) {
        player.seek(t);
        player.render();
        inOrder.takeFrame(counter, project, t);
    }
    EXPECT_TRUE(inOrder.empty()) << "playing in order:\n" << inOrder.report();

    // Back from the end in steps of the keys (10 s and 2 s), then forward in steps of 30 s.
    CreationLog afterSeeks;
    std::vector<std::uint64_t> times;
    for (std::uint64_t t = length - 2; t > 10000; t -= 10000)
        times.push_back(t);
    for (std::uint64_t t = 0; t + 2000 < length; t += 2000)
        times.push_back(length - 2 - t);
    for (std::uint64_t t = 1000; t + 1 < length; t += 30000)
        times.push_back(t);
    for (const std::uint64_t t : times) {
        player.seek(t);
        player.render();
        afterSeeks.takeFrame(counter, project, t);
    }
    EXPECT_TRUE(afterSeeks.empty()) << "after seeks:\n" << afterSeeks.report();
}

} // namespace

} // namespace prepared_play_test
