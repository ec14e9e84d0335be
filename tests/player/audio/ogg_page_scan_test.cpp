// Whole Ogg data against data with bytes outside its pages, a page cut short, left out or there
// twice, or a damaged byte, read from memory and from a stream alike, in data smaller than one of
// the scan's reads and in data that takes several.

#include "player/audio/ogg_page_scan.h"

#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace ogg_page_scan_test {

namespace {

// Noise compresses badly: some 240 KB, four of the scan's 64 KiB reads, so that pages lie across
// reads and damage early in the data lies several reads before the last.
const MusicTest::Music severalReads{"noise.ogg", 44100, 2, 24000, "whitenoise vol 0.5"};
constexpr std::size_t scanReadBytes = 64 * 1024;

// Each kind of damage is also told by what it is.
TEST(OggPageScan, FindsBytesThatAreNotWholePagesOneAfterTheOther) {
    ScratchDirectory dir;
    for (const MusicTest::Music* music : {&MusicTest::stereoSweep, &severalReads}) {
        SCOPED_TRACE(music->name);
        const std::string ogg = MusicTest::fileContents(MusicTest::makeOgg(dir, *music));
        if (music == &severalReads) {
            ASSERT_GT(ogg.size(), 3 * scanReadBytes);
        }
        const std::size_t middlePage = ogg.find("OggS", ogg.size() / 2);
        // A page well inside the first read, past the headers.
        const std::size_t earlyPage = ogg.find("OggS", 8192);
        ASSERT_LT(earlyPage + 8192, scanReadBytes);
        const auto nextPage = [&](std::size_t page) { return ogg.find("OggS", page + 4); };
        struct Case {
            const char* name;
            std::function<void(std::string&)> change;
            bool whole;
            const char* damage; // what the findings tell
        };
        const char* const lost = "damaged music: pages lost or out of order";
        const char* const stray = "damaged music: bytes that are not Ogg pages";
        const char* const cut = "damaged music: cut short";
        const Case cases[] = {
            {"unchanged", [](std::string&) {}, true, ""},
            {"bytes between two pages", [&](std::string& b) { b.insert(middlePage, "xx"); }, false,
             stray},
            {"bytes between two early pages", [&](std::string& b) { b.insert(earlyPage, "xx"); },
             false, stray},
            {"bytes before the first page", [](std::string& b) { b.insert(0, "ID3"); }, false,
             stray},
            // Too few to be taken for a page: nothing is lost.
            {"bytes after the last page", [](std::string& b) { b += "tail"; }, false, ""},
            {"the last page cut short", [](std::string& b) { b.resize(b.size() - 1); }, false, cut},
            {"cut after a page", [&](std::string& b) { b.resize(middlePage); }, true, cut},
            {"a damaged byte in a page", [&](std::string& b) { b[middlePage + 100] ^= 0x20; },
             false, lost},
            {"a damaged byte in an early page", [&](std::string& b) { b[earlyPage + 100] ^= 0x20; },
             false, lost},
            {"a damaged byte in a page, cut short",
             [&](std::string& b) {
                 b[earlyPage + 100] ^= 0x20;
                 b.resize(b.size() - 1);
             },
             false, "damaged music: pages lost or out of order, cut short"},
            // The page numbers of the stream jump.
            {"a page left out",
             [&](std::string& b) { b.erase(middlePage, nextPage(middlePage) - middlePage); }, false,
             lost},
            {"an early page left out",
             [&](std::string& b) { b.erase(earlyPage, nextPage(earlyPage) - earlyPage); }, false,
             lost},
            {"a page twice",
             [&](std::string& b) {
                 b.insert(middlePage, ogg, middlePage, nextPage(middlePage) - middlePage);
             },
             false, lost},
            // The second link begins a stream of its own.
            {"two links one after the other", [&](std::string& b) { b += ogg; }, true, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string bytes = ogg;
            c.change(bytes);
            Kyed::OggPageFindings inMemory;
            EXPECT_EQ(Kyed::oggPagesAreWhole(bytes.data(), bytes.size(), {}, &inMemory), c.whole);
            EXPECT_EQ(inMemory.damage(), c.damage);
            std::istringstream stream(bytes);
            Kyed::OggPageFindings streamed;
            EXPECT_EQ(Kyed::oggPagesAreWhole(stream, {}, &streamed), c.whole);
            EXPECT_EQ(streamed.damage(), c.damage);
        }
    }
}

} // namespace

} // namespace ogg_page_scan_test
