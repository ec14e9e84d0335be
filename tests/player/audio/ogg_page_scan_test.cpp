// Whole Ogg data against data with bytes outside its pages, a page cut short or a damaged byte,
// read from memory and from a stream alike.

#include "player/audio/ogg_page_scan.h"

#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace ogg_page_scan_test {

namespace {

TEST(OggPageScan, FindsBytesThatAreNotWholePagesOneAfterTheOther) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::stereoSweep));
    const std::size_t middlePage = ogg.find("OggS", ogg.size() / 2);
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        bool whole;
    };
    const Case cases[] = {
        {"unchanged", [](std::string&) {}, true},
        {"bytes between two pages", [&](std::string& b) { b.insert(middlePage, "xx"); }, false},
        {"bytes before the first page", [](std::string& b) { b.insert(0, "ID3"); }, false},
        {"bytes after the last page", [](std::string& b) { b += "tail"; }, false},
        {"the last page cut short", [](std::string& b) { b.resize(b.size() - 1); }, false},
        {"a damaged byte in a page", [&](std::string& b) { b[middlePage + 100] ^= 0x20; }, false},
        {"a page left out", [&](std::string& b) {
             b.erase(middlePage, b.find("OggS", middlePage + 4) - middlePage);
         }, true}, // the decoder finds the hole by the page numbers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = ogg;
        c.change(bytes);
        EXPECT_EQ(Kyed::oggPagesAreWhole(bytes.data(), bytes.size()), c.whole);
        std::istringstream stream(bytes);
        EXPECT_EQ(Kyed::oggPagesAreWhole(stream), c.whole);
    }
}

} // namespace

} // namespace ogg_page_scan_test
