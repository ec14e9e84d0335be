// The watched folder: which saves the watch names (written and closed, renamed into place, in
// folders made later), which it leaves out (editors' own files, folders, names outside, files not
// closed yet, files gone again), the folder followed under its name, and the folder as a file
// system that serves only names inside it and remembers those asked for.

#include "player/watch/files/folder_file_system.h"
#include "player/watch/files/folder_watch.h"
#include "player/watch/loop/save_batch.h"
#include "tests/support/read_all.h"
#include "tests/support/scratch_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
    EXPECT_EQ(watch.takeChanges().saved, Names{}) << "nothing saved yet";

    dir.write("demo.demo", "a");
    dir.write("shaders/old/sky-f.glsl", "b");
    // An editor's save: a hidden file written, then renamed over the real one.
    dir.write(".picture.png.new", "c");
    std::rename(dir.file(".picture.png.new").c_str(), dir.file("picture.png").c_str());
    // Its own files around it are left out.
    dir.write(".demo.demo.swp", "d");
    dir.write("demo.demo~", "e");
    dir.write("4913", "f");
    EXPECT_EQ(watch.takeChanges().saved,
              (Names{"demo.demo", "picture.png", "shaders/old/sky-f.glsl"}));
    EXPECT_EQ(watch.takeChanges().saved, Names{}) << "each save named once";

    // A folder made later is watched from then on; the folder itself is no save.
    std::filesystem::create_directories(dir.file("models"));
    EXPECT_EQ(watch.takeChanges().saved, Names{});
    dir.write("models/creature.kym", "g");
    EXPECT_EQ(watch.takeChanges().saved, Names{"models/creature.kym"});

    // A folder moved in with its files counts as saved, and is watched from then on.
    std::filesystem::create_directories(dir.file("../moved-" + dir.path().filename().string()));
    const std::string away = dir.file("../moved-" + dir.path().filename().string() + "/pictures");
    std::filesystem::create_directories(away);
    std::ofstream(away + "/sky.png") << "h";
    std::filesystem::rename(away, dir.file("pictures"));
    std::filesystem::remove_all(dir.file("../moved-" + dir.path().filename().string()));
    EXPECT_EQ(watch.takeChanges().saved, Names{"pictures/"});
    dir.write("pictures/sky.png", "i");
    EXPECT_EQ(watch.takeChanges().saved, Names{"pictures/sky.png"});

    // Opened and closed without a write: no save; removed: a removal.
    { std::ifstream read(dir.file("demo.demo")); }
    std::filesystem::remove(dir.file("picture.png"));
    const KyWatch::FolderChanges changes = watch.takeChanges();
    EXPECT_EQ(changes.saved, Names{});
    EXPECT_EQ(changes.removed, Names{"picture.png"});
    EXPECT_FALSE(changes.folderGone);
}

// A file is saved once it is closed: made, or rewritten in place (truncated, where no file is
// made), and held open, it is being written, not saved; editors' swap files of any name are no
// saves.
TEST(FolderWatch, TakesAFileOnceItIsClosed) {
    const struct {
        const char* what;
        bool there;       // the file is there before, and is truncated
        const char* half; // what is written before the file is looked at
    } cases[] = {
        {"made", false, "half"},
        {"truncated", true, ""},
        {"truncated and half written", true, "half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        if (c.there)
            dir.write("demo.demo", "the version before");
        FolderWatch watch(dir.path().string());
        std::FILE* held = std::fopen(dir.file("demo.demo").c_str(), "w");
        ASSERT_NE(held, nullptr);
        std::fputs(c.half, held);
        std::fflush(held);
        dir.write("notes.swp", "n");
        KyWatch::FolderChanges changes = watch.takeChanges();
        EXPECT_EQ(changes.saved, Names{});
        EXPECT_EQ(watch.beingWritten(), Names{"demo.demo"});
        std::fclose(held);
        changes = watch.takeChanges();
        EXPECT_EQ(changes.saved, Names{"demo.demo"});
        EXPECT_EQ(watch.beingWritten(), Names{});
    }
}

// A file written, or being written, and removed before the changes are looked at is a removal
// only: it is neither saved (a reload would read a file that is not there) nor waited for.
TEST(FolderWatch, AFileGoneWithinOneLookIsNotSaved) {
    ScratchDirectory dir;
    dir.write("picture.png", "there before");
    FolderWatch watch(dir.path().string());
    dir.write("picture.png", "saved");
    dir.write("new.png", "saved");
    std::FILE* held = std::fopen(dir.file("half.png").c_str(), "w");
    ASSERT_NE(held, nullptr);
    for (const char* name : {"picture.png", "new.png", "half.png"})
        std::filesystem::remove(dir.file(name));
    const KyWatch::FolderChanges changes = watch.takeChanges();
    std::fclose(held);
    EXPECT_EQ(changes.saved, Names{});
    EXPECT_EQ(changes.removed, (Names{"half.png", "new.png", "picture.png"}));
    EXPECT_EQ(watch.beingWritten(), Names{});
}

// More changes than the kernel's queue holds: the whole folder counts as saved.
TEST(FolderWatch, AnOverflowingQueueSavesTheWholeFolder) {
    ScratchDirectory dir;
    FolderWatch watch(dir.path().string());
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    // Two files opened for writing and closed in turn: each close is an event of its own.
    const std::string names[] = {dir.file("a"), dir.file("b")};
    for (int i = 0; i <= queued; ++i) {
        const int fd = ::open(names[i % 2].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(watch.takeChanges().saved.count("."), 1u);
}

// The folder deleted and made again, renamed away and back, or replaced under its name: said gone
// when it goes, and watched again as a whole when it comes; given as a link to a folder, with or
// without a '/' at its end, it is watched all the same.
TEST(FolderWatch, FollowsTheFolderUnderItsName) {
    ScratchDirectory dir;
    const std::string folder = dir.file("production");
    std::filesystem::create_directories(folder + "/shaders");
    std::filesystem::create_symlink(folder, dir.file("link"));
    for (const std::string& given : {folder, dir.file("link"), dir.file("link") + "/"}) {
        SCOPED_TRACE(given);
        FolderWatch watch(given);
        std::ofstream(folder + "/shaders/a.glsl") << "a";
        EXPECT_EQ(watch.takeChanges().saved, Names{"shaders/a.glsl"});
    }

    FolderWatch watch(folder);
    const struct {
        const char* what;
        void (*go)(const std::string& folder);
        void (*come)(const std::string& folder);
    } cases[] = {
        {"deleted and made again", [](const std::string& f) { std::filesystem::remove_all(f); },
         [](const std::string& f) { std::filesystem::create_directories(f + "/shaders"); }},
        {"renamed away and back",
         [](const std::string& f) { std::filesystem::rename(f, f + ".old"); },
         [](const std::string& f) { std::filesystem::rename(f + ".old", f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.go(folder);
        KyWatch::FolderChanges changes = watch.takeChanges();
        EXPECT_TRUE(changes.folderGone);
        EXPECT_FALSE(watch.watching());
        EXPECT_FALSE(watch.takeChanges().folderGone) << "said once";
        c.come(folder);
        changes = watch.takeChanges();
        EXPECT_EQ(changes.saved, Names{"."});
        EXPECT_TRUE(watch.watching());
        std::ofstream(folder + "/shaders/a.glsl") << "b";
        EXPECT_EQ(watch.takeChanges().saved, Names{"shaders/a.glsl"}) << "the new folder watched";
    }

    // Replaced at once (a new folder renamed over its name) within one look: watched anew,
    // nothing gone, and the reload it causes is of the folder, not of the files removed with the
    // old one.
    std::filesystem::create_directories(dir.file("new/shaders"));
    std::filesystem::remove_all(folder);
    std::filesystem::rename(dir.file("new"), folder);
    const KyWatch::FolderChanges changes = watch.takeChanges();
    EXPECT_FALSE(changes.folderGone);
    EXPECT_EQ(changes.saved.count("."), 1u);
    KyWatch::SaveBatch batch([](const std::string&) { return true; });
    const KyWatch::SaveBatch::Time now{};
    batch.add(changes, now);
    const auto cause = batch.take(now + KyWatch::SaveBatch::settleTime, {});
    ASSERT_TRUE(cause.has_value());
    EXPECT_EQ(KyWatch::namesOf(cause->saved, cause->removed), "the folder")
        << ::testing::PrintToString(changes.removed);
    std::ofstream(folder + "/shaders/b.glsl") << "b";
    EXPECT_EQ(watch.takeChanges().saved, Names{"shaders/b.glsl"});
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
    EXPECT_FALSE(folder.wasAskedFor("shaders/a.glsl"));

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

    // The names asked for, found ("shaders/a.glsl") or not ("missing"), are those the production
    // reads; a folder's name with '/' asks for any below it.
    folder.modifiedTime("./pictures//sky.png");
    const struct {
        const char* name;
        bool asked;
    } asked[] = {{"shaders/a.glsl", true},  {"./shaders//a.glsl", true},
                 {"missing", true},         {"pictures/sky.png", true},
                 {"shaders/", true},        {"pictures/", true},
                 {"shaders/b.glsl", false}, {"pict/", false},
                 {"secret", false}};
    for (const auto& c : asked)
        EXPECT_EQ(folder.wasAskedFor(c.name), c.asked) << c.name;
}

} // namespace

} // namespace folder_watch_test
