// When the maker's loop reloads and for which files: saves gathered until the folder is quiet,
// only of files the production reads, held while such a file is being written, and r.

#include "player/watch/loop/save_batch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace save_batch_test {

namespace {

using KyWatch::FolderChanges;
using KyWatch::SaveBatch;
using Names = std::set<std::string>;
using std::chrono::milliseconds;

const SaveBatch::Time t0 = SaveBatch::Time{} + std::chrono::hours(1);

SaveBatch::Time at(int ms) {
    return t0 + milliseconds(ms);
}

// The production reads these, and would read "new.png" were it there.
bool isRead(const std::string& name) {
    static const Names read = {"demo.demo", "shaders/a.glsl", "shaders/b.glsl", "new.png"};
    return read.count(name) != 0 || (name == "shaders/");
}

FolderChanges saved(Names names) {
    FolderChanges changes;
    changes.saved = std::move(names);
    return changes;
}

TEST(SaveBatch, ReloadsOnceTheFolderIsQuiet) {
    const struct {
        const char* what;
        // Saves at times (ms), then the times at which the batch is looked at, and what each
        // look takes (empty: nothing due).
        std::vector<std::pair<int, Names>> saves;
        std::vector<std::pair<int, Names>> looks;
    } cases[] = {
        {"two saves 10 ms apart: one reload naming both",
         {{0, {"shaders/a.glsl"}}, {10, {"shaders/b.glsl"}}},
         {{10, {}}, {49, {}}, {50, {"shaders/a.glsl", "shaders/b.glsl"}}, {200, {}}}},
        {"two saves 30 ms apart: one reload naming both",
         {{0, {"shaders/a.glsl"}}, {30, {"demo.demo"}}},
         {{30, {}}, {69, {}}, {70, {"demo.demo", "shaders/a.glsl"}}}},
        {"files the production does not read: no reload",
         {{0, {"notes.txt", "sedXyZ12", "#demo.demo#"}}, {10, {"log.txt"}}},
         {{100, {}}}},
        {"a file it does not read, saved every 30 ms, holds nothing back",
         {{0, {"shaders/a.glsl"}}, {30, {"log.txt"}}},
         {{40, {"shaders/a.glsl"}}}},
        {"saves that keep coming: reloaded at the longest wait",
         {{0, {"demo.demo"}},
          {30, {"demo.demo"}},
          {60, {"demo.demo"}},
          {90, {"demo.demo"}},
          {120, {"demo.demo"}},
          {150, {"demo.demo"}},
          {180, {"demo.demo"}},
          {210, {"demo.demo"}},
          {240, {"demo.demo"}}},
         {{249, {}}, {250, {"demo.demo"}}}},
        {"a new file it would read, and a folder moved in with files it reads",
         {{0, {"new.png", "shaders/"}}},
         {{40, {"new.png", "shaders/"}}}},
        {"the whole folder", {{0, {"."}}}, {{40, {"."}}}},
        {"the whole folder covers the files saved with it, before and after",
         {{0, {"shaders/a.glsl"}}, {10, {"."}}, {20, {"demo.demo"}}},
         {{59, {}}, {60, {"."}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveBatch batch(isRead);
        std::size_t next = 0;
        for (const auto& look : c.looks) {
            for (; next < c.saves.size() && c.saves[next].first <= look.first; ++next)
                batch.add(saved(c.saves[next].second), at(c.saves[next].first));
            // Nothing falls due before the time it names.
            const auto due = batch.dueBy({});
            EXPECT_EQ(due.has_value(), batch.pending()) << "at " << look.first;
            if (due && look.second.empty()) {
                EXPECT_GT(*due, at(look.first)) << "at " << look.first;
            } else if (due) {
                EXPECT_LE(*due, at(look.first)) << "at " << look.first;
            }
            const auto cause = batch.take(at(look.first), {});
            EXPECT_EQ(cause.has_value(), !look.second.empty()) << "at " << look.first;
            if (cause) {
                EXPECT_FALSE(cause->everything);
                EXPECT_EQ(cause->saved, look.second) << "at " << look.first;
            }
        }
    }
}

// A save waits while a file the production reads is being written (up to a limit); one it does
// not read holds nothing back.
TEST(SaveBatch, WaitsForAFileBeingWritten) {
    SaveBatch batch(isRead);
    batch.add(saved({"shaders/a.glsl"}), at(0));
    EXPECT_TRUE(batch.take(at(40), {"demo.demo"}) == std::nullopt);
    EXPECT_EQ(batch.dueBy({"demo.demo"}), at(2000)) << "woken at the limit";
    EXPECT_TRUE(batch.take(at(1999), {"demo.demo"}) == std::nullopt);
    EXPECT_TRUE(batch.take(at(2000), {"demo.demo"}).has_value()) << "not waited for beyond";
    batch.add(saved({"shaders/a.glsl"}), at(3000));
    EXPECT_TRUE(batch.take(at(3040), {"log.txt"}).has_value());
}

// r reloads everything at once, the saves so far with it: a save just before r reloads once.
TEST(SaveBatch, AskedForEverythingReloadsOnce) {
    SaveBatch batch(isRead);
    batch.add(saved({"shaders/a.glsl"}), at(0));
    batch.askEverything();
    const auto cause = batch.take(at(5), {"demo.demo"});
    ASSERT_TRUE(cause.has_value());
    EXPECT_TRUE(cause->everything);
    EXPECT_FALSE(batch.take(at(100), {}).has_value());
}

// A file removed is a change; removed and saved again (an editor renaming the old one away) is a
// save; saved and then removed is a removal.
TEST(SaveBatch, NamesRemovedFiles) {
    SaveBatch batch(isRead);
    FolderChanges changes;
    changes.removed = {"shaders/a.glsl", "demo.demo", "notes.txt"};
    batch.add(changes, at(0));
    batch.add(saved({"demo.demo"}), at(10));
    const auto cause = batch.take(at(50), {});
    ASSERT_TRUE(cause.has_value());
    EXPECT_EQ(cause->saved, Names{"demo.demo"});
    EXPECT_EQ(cause->removed, Names{"shaders/a.glsl"});
    EXPECT_EQ(KyWatch::namesOf(cause->saved, cause->removed),
              "demo.demo and shaders/a.glsl (removed)");
}

} // namespace

} // namespace save_batch_test
