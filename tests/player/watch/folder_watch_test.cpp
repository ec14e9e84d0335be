// The watched folder: which saves the watch names (written and closed, renamed into place, in
// folders made later), which it leaves out (editors' own files, folders, names outside), and the
// folder as a file system that serves only names inside it.

#include "player/watch/files/folder_file_system.h"
#include "player/watch/files/folder_watch.h"
#include "tests/support/read_all.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace folder_watch_test {

namespace {

using KyWatch::FolderFileSystem;
using KyWatch::FolderWatch;
using Names = std::set<std::string>;

TEST(FolderWatch, NamesFilesWrittenOrRenamedIntoPlaceInEveryFolderBelow) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir.file("shaders/old"));
    FolderWatch watch(dir.path().string());
    EXPECT_EQ(watch.takeChanges(), Names{}) << "nothing saved yet";

    dir.write("demo.demo", "a");
    dir.write("shaders/old/sky-f.glsl", "b");
    // An editor's save: a hidden file written, then renamed over the real one.
    dir.write(".picture.png.new", "c");
    std::rename(dir.file(".picture.png.new").c_str(), dir.file("picture.png").c_str());
    // Its own files around it are left out.
    dir.write(".demo.demo.swp", "d");
    dir.write("demo.demo~", "e");
    dir.write("4913", "f");
    EXPECT_EQ(watch.takeChanges(), (Names{"demo.demo", "picture.png", "shaders/old/sky-f.glsl"}));
    EXPECT_EQ(watch.takeChanges(), Names{}) << "each save named once";

    // A folder made later is watched from then on; the folder itself is no save.
    std::filesystem::create_directories(dir.file("models"));
    EXPECT_EQ(watch.takeChanges(), Names{});
    dir.write("models/creature.kym", "g");
    EXPECT_EQ(watch.takeChanges(), Names{"models/creature.kym"});

    // A folder moved in with its files counts as saved, and is watched from then on.
    std::filesystem::create_directories(dir.file("../moved-" + dir.path().filename().string()));
    const std::string away = dir.file("../moved-" + dir.path().filename().string() + "/pictures");
    std::filesystem::create_directories(away);
    std::ofstream(away + "/sky.png") << "h";
    std::filesystem::rename(away, dir.file("pictures"));
    std::filesystem::remove_all(dir.file("../moved-" + dir.path().filename().string()));
    EXPECT_EQ(watch.takeChanges(), Names{"pictures/"});
    dir.write("pictures/sky.png", "i");
    EXPECT_EQ(watch.takeChanges(), Names{"pictures/sky.png"});

    // Opened and closed without a write, or removed: no save.
    { std::ifstream read(dir.file("demo.demo")); }
    std::filesystem::remove(dir.file("picture.png"));
    EXPECT_EQ(watch.takeChanges(), Names{});
}

TEST(FolderWatch, RefusesWhatIsNoFolder) {
    ScratchDirectory dir;
    dir.write("file", "x");
    for (const std::string& path : {dir.file("file"), dir.file("missing")})
        EXPECT_THROW(FolderWatch{path}, std::runtime_error) << path;
}

TEST(FolderFileSystem, ServesOnlyNamesInsideTheFolder) {
    ScratchDirectory outside;
    outside.write("secret", "outside");
    std::filesystem::create_directories(outside.file("production/shaders"));
    outside.write("production/shaders/a.glsl", "inside");
    FolderFileSystem folder(outside.file("production") + "/");

    std::size_t size = 0;
    const std::unique_ptr<std::istream> in = folder.openRead("shaders/a.glsl", &size);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(readAll(*in), "inside");
    EXPECT_GT(folder.modifiedTime("shaders/a.glsl"), 0);
    EXPECT_EQ(folder.openWrite("shaders/b.glsl"), nullptr) << "the folder is the maker's";

    for (const char* name : {"../secret", "shaders/../../secret", "..", "/etc/hostname",
                             "shaders\\a.glsl", "", "missing"}) {
        EXPECT_EQ(folder.openRead(name, nullptr), nullptr) << name;
        EXPECT_EQ(folder.modifiedTime(name), 0) << name;
    }
    EXPECT_TRUE(KyWatch::staysInside("a..b/..c/d.."));
}

} // namespace

} // namespace folder_watch_test
