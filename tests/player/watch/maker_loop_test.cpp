// How the maker's loop names the saved files in its lines, and where a looped block goes back.

#include "player/watch/loop/maker_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace maker_loop_test {

namespace {

TEST(MakerLoop, NamesTheSavedFilesInOneLine) {
    const struct {
        std::set<std::string> files;
        const char* text;
    } cases[] = {
        {{"demo.demo"}, "demo.demo"},
        {{"demo.demo", "shaders/a.glsl"}, "demo.demo and shaders/a.glsl"},
        {{"a", "b", "c"}, "a, b and c"},
        {{"."}, "the folder"},
        {{"bad\nname"}, "bad\\x0Aname"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KyWatch::namesOf(c.files), c.text);
}

TEST(MakerLoop, TheBlockLoopGoesBackAtExactlyItsEnd) {
    const KyWatch::BlockLoop loop{3000, 5000};
    const struct {
        std::uint64_t time;
        bool holds;
    } cases[] = {{2999, false}, {3000, true}, {4999, true}, {5000, false}, {5001, false}};
    for (const auto& c : cases)
        EXPECT_EQ(loop.holds(c.time), c.holds) << c.time;
}

} // namespace

} // namespace maker_loop_test
