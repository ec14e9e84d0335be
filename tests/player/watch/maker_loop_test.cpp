// How the maker's loop names the saved files in its lines.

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

} // namespace

} // namespace maker_loop_test
