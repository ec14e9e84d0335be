/*
 * Loads small model files from memory file systems and checks when Kym::loadKym hands out a scene
 * it already holds and when it reads the file again. A scene is found by its path and modification
 * time and stays in the cache while somebody holds its ScenePtr, so the tests steer the cache by
 * rewriting files with chosen times and by dropping pointers. The number of opened streams tells a
 * hit from a read. The cache is reached through static calls and outlives a single test, so sizes
 * are compared with the count taken at the start. The last test covers the path prefix that
 * kymBasePath cuts from a model's name.
 */
#include "base/allocation.h"
#include "effect/kym/file/scene_cache.h"
#include "tests/effect/kym/kym_fixtures.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/one_file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace scene_cache_test {

namespace {

namespace Kym = Kyed::Effect::Kym;
using Kym::KymEncoding;
using Kym::KymWriter;

// The scene name is the only part that varies, so a test can tell from it which version of the
// file a scene was read from.
std::string smallFile(const std::string& sceneName) {
    return KyTest::kymFile(KymEncoding::Binary, [](KymWriter& w) { w.word("fps").f32(24); }, sceneName);
}

TEST(KymSceneCache, OneSceneWhileHeldAndANewReadAfterRelease) {
    KyTest::MemoryFileSystem files;
    KyTest::RecordingGraphics graphics;
    files.write("cache/a.kym", smallFile("first"), 7);
    // Scenes held elsewhere may already be counted, so the checks below use differences from this
    // value.
    const std::size_t before = Kym::SceneCache::size();
    Kym::ScenePtr first = Kym::loadKym("cache/a.kym", files, graphics);
    Kym::ScenePtr again = Kym::loadKym("cache/a.kym", files, graphics);
    EXPECT_EQ(first, again) << "the same scene object";
    EXPECT_EQ(files.opened.size(), 1u) << "a hit reads nothing";
    ASSERT_TRUE(first->cacheKey());
    EXPECT_EQ(first->cacheKey()->path, "cache/a.kym");
    EXPECT_EQ(first->cacheKey()->modified, 7);
    EXPECT_EQ(Kym::SceneCache::size(), before + 1);

    // Another modification time is another key: both scenes live side by side.
    files.write("cache/a.kym", smallFile("second"), 8);
    // The path is the same but the time is now 8, so this is a miss and a second read, while first
    // still holds the entry for time 7.
    const Kym::ScenePtr changed = Kym::loadKym("cache/a.kym", files, graphics);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->name, "second");
    EXPECT_EQ(Kym::SceneCache::size(), before + 2);

    // Both pointers share one scene, so both have to go before its entry disappears; changed is
    // still held, which leaves one entry above the starting count.
    first.reset();
    again.reset();
    EXPECT_EQ(Kym::SceneCache::size(), before + 1) << "a released scene leaves the cache";
    // Time 7 again gives the very key of the released scene. An entry left behind would answer
    // with "first" instead of "third".
    files.write("cache/a.kym", smallFile("third"), 7);
    const Kym::ScenePtr reread = Kym::loadKym("cache/a.kym", files, graphics);
    EXPECT_EQ(reread->name, "third") << "read again after the last holder let go";
    // The reads are the first load, the one at time 8 and this one; the load into again was a hit.
    EXPECT_EQ(files.opened.size(), 3u);
}

TEST(KymSceneCache, AFailedLoadLeavesNoEntry) {
    KyTest::MemoryFileSystem files;
    KyTest::RecordingGraphics graphics;
    files.write("broken.kym", KyTest::kymFile(KymEncoding::Text, [](KymWriter& w) { w.word("oops"); }), 3);
    const std::size_t before = Kym::SceneCache::size();
    EXPECT_THROW(Kym::loadKym("broken.kym", files, graphics), std::runtime_error);
    EXPECT_EQ(Kym::SceneCache::size(), before);
    // The second attempt fails the same way and opens the file again, so a failure is not
    // remembered as a result.
    EXPECT_THROW(Kym::loadKym("broken.kym", files, graphics), std::runtime_error);
    EXPECT_EQ(files.opened.size(), 2u);
}

// One file under any name, counting the streams it opens; asking its time allocates nothing.
class CountingOneFile : public KyTest::OneFileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        // Counted before the base class is asked, so an attempt that fails to open counts too.
        ++opens;
        return OneFileSystem::openRead(name, sizeOut);
    }
    int opens = 0;
};

TEST(KymSceneCache, AHitReadsAndAllocatesNothing) {
    CountingOneFile file;
    KyTest::RecordingGraphics graphics;
    file.bytes = smallFile("long");
    // Long enough that copying it into a std::string would need the heap, so a lookup that builds
    // such a string shows up in the allocation count.
    const char* path = "a/rather/long/path/to/a/model/that/no/short/string/holds.kym";
    // Holding this scene through the rest of the test is what makes the next load a hit.
    const Kym::ScenePtr held = Kym::loadKym(path, file, graphics);
    // Taken after the first load, which may allocate freely. The inner block ends before the count
    // is compared, so releasing the second pointer is measured as well.
    const std::uint64_t allocations = totalAllocationCount();
    {
        const Kym::ScenePtr hit = Kym::loadKym(path, file, graphics);
        EXPECT_EQ(hit, held);
    }
    EXPECT_EQ(totalAllocationCount(), allocations);
    EXPECT_EQ(file.opens, 1);
}

TEST(KymSceneCache, BasePathsOfModelFiles) {
    struct Case {
        const char* path;
        const char* base;
    };
    // The base is everything up to and including the last separator, where both slash and
    // backslash count: "x\y/a.kym" gives "x\y/". A name without a separator, or an empty one,
    // gives an empty base.
    const Case cases[] = {
        {"models/a.kym", "models/"}, {"a.kym", ""}, {"x\\y\\a.kym", "x\\y\\"},
        {"x\\y/a.kym", "x\\y/"},     {"/a.kym", "/"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kym::kymBasePath(c.path), c.base) << c.path;
}

} // namespace

} // namespace scene_cache_test
