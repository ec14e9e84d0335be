/*
 * Checks helpers that take a base directory off a path, put it back, find a parent and make a path
 * absolute. Taking off and putting back must cancel out, so that a stored path leads to the same
 * file again.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace paths_test {

namespace {

struct PathCase {
    const char* path;
    const char* base;
    const char* expected;
};

TEST(Paths, RelativePath) {
    // The base comes off only where a separator follows it and something remains after that. A run
    // of separators goes as a whole, and a backslash counts as one, though those further along are
    // kept. "data//" has nothing left after the base, so it stays as it is.
    const PathCase cases[] = {
        {"data/tex/a.png", "data", "tex/a.png"},
        {"data/tex/a.png", "data/", "tex/a.png"},
        {"data//tex/a.png", "data", "tex/a.png"},
        {"data\\tex\\a.png", "data", "tex\\a.png"},
        {"database/a", "data", "database/a"}, // a prefix of the name, not a directory of it
        {"data", "data", "data"},
        {"data//", "data", "data//"},
        {"data/a", "", "data/a"},
        {"other/a", "data", "other/a"},
        {"/abs/data/a", "/abs/data", "a"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(relativePath(c.path, c.base), c.expected) << c.path << " against " << c.base;
}

TEST(Paths, AbsolutePath) {
    const PathCase cases[] = {
        {"a.png", "", "a.png"},
        {"", "dir", "dir"},
        {"/abs/a.png", "dir", "/abs/a.png"},
        {"a.png", "dir", "dir/a.png"},
        {"a.png", "dir/", "dir/a.png"},
        {"sub/a.png", "/root/dir", "/root/dir/sub/a.png"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(absolutePath(c.path, c.base), c.expected) << c.path << " against " << c.base;
}

TEST(Paths, RelativeThenAbsoluteFindsTheSameFile) {
    const std::string base = "/work/proj";
    // The second name begins with the letters of the base but lies outside it. It is therefore
    // stored whole, and its leading slash makes absolutePath ignore the base.
    for (const char* name : {"/work/proj/tex/a.png", "/work/projects/a.png", "/elsewhere/a.png"}) {
        const std::string stored = relativePath(name, base);
        EXPECT_EQ(absolutePath(stored, base), name) << name;
    }
}

TEST(Paths, ParentPathAndMakeAbsolute) {
    EXPECT_EQ(parentPath(""), "");
    EXPECT_EQ(parentPath("demo.demo"), "");
    EXPECT_EQ(parentPath("data/demo.demo"), "data");
    EXPECT_EQ(parentPath("/data/demo.demo"), "/data");
    EXPECT_EQ(parentPath("/demo.demo"), "/");
    EXPECT_EQ(makeAbsolute("x.png"), (std::filesystem::current_path() / "x.png").string());
    EXPECT_EQ(makeAbsolute("/x.png"), "/x.png");
}

} // namespace

} // namespace paths_test
