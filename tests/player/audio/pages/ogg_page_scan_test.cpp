// Whole Ogg data against data with bytes outside its pages, a page cut short, left out or there
// twice, or a damaged byte, read from memory and from a stream alike, in data smaller than one of
// the scan's reads and in data that takes several.

#include "player/audio/pages/ogg_page_scan.h"

#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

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
        // The data and a copy of another serial number multiplexed: both first pages, then the
        // others in turn; without the other stream's page of the index.
        const auto multiplexed = [&](std::size_t leftOut) {
            const std::string other = MusicTest::withSerial(ogg, 4321);
            const std::vector<MusicTest::Page> pages = MusicTest::pagesOf(ogg);
            const std::vector<MusicTest::Page> otherPages = MusicTest::pagesOf(other);
            std::string both;
            for (std::size_t i = 0; i < pages.size(); ++i) {
                both.append(ogg, pages[i].offset, pages[i].bytes);
                if (i != leftOut) {
                    both.append(other, otherPages[i].offset, otherPages[i].bytes);
                }
            }
            return both;
        };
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
            {"a page of another stream carrying the next page number",
             [&](std::string& b) {
                 b = MusicTest::withPagesEdited(b, [&](MusicTest::EditedPage& page) {
                     if (page.offset == middlePage) {
                         page.header[14] = static_cast<char>(page.header[14] ^ 1); // the serial
                     }
                 });
             },
             false, lost},
            // The second link begins a stream of its own.
            {"two links one after the other", [&](std::string& b) { b += ogg; }, true, ""},
            {"two streams multiplexed", [&](std::string& b) { b = multiplexed(ogg.size()); }, true,
             ""},
            {"two streams multiplexed, a page of one left out",
             [&](std::string& b) { b = multiplexed(2); }, false, lost},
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

// A whole page inside another: a copy of the data's first page, which begins a stream.
std::string firstPage(const std::string& ogg) {
    return ogg.substr(0, ogg.find("OggS", 4));
}

// Whole Ogg pages that begin inside the pages of the walk are found wherever they lie (within a
// read, across two, inside an unfinished page at the end) and the data refused; a capture pattern
// that begins no whole page is no fault, and many make the data refused before their checksums
// cost more than a read of the data again.
TEST(OggPageScan, RefusesPagesHiddenInsidePages) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::fileContents(MusicTest::makeOgg(dir, severalReads));
    const std::string hidden = firstPage(ogg);
    std::string wrongChecksum = hidden;
    wrongChecksum[22] = static_cast<char>(wrongChecksum[22] ^ 1);
    // A page of a 10,000-byte body (its lacing: 39 values of 255, then 55).
    std::vector<unsigned char> lacing(39, 255);
    lacing.push_back(55);
    const std::string longPage = MusicTest::makePage(77, 0, false, lacing, std::string(10000, 'x'));
    // The last page that ends 200 bytes or more before the second read.
    std::size_t lastInFirstRead = 0;
    for (std::size_t page = 0, next;
         (next = ogg.find("OggS", page + 4)) != std::string::npos && next + 200 <= scanReadBytes;
         page = next) {
        lastInFirstRead = page;
    }
    // A header that claims the longest body, 255 segments of 255 bytes.
    const std::string claimsLongest = hidden.substr(0, 26) + '\xff' + std::string(255, '\xff');
    // Capture patterns whose bodies overlap: their checksums cost the bytes of their headers (each
    // claims 103 segments) and of what they span once, and these many cost between 1 and 2 MiB
    // more than the data's size.
    std::string patterns;
    while (patterns.size() < 40000) {
        patterns += "OggS";
    }
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "The capture pattern OggS begins each page. ";
    }
    const std::string hiddenText = "vorbis: Invalid Ogg data: a page hidden inside another page";
    struct Case {
        const char* name;
        std::function<std::string()> make;
        std::string text;
    };
    const Case cases[] = {
        {"in an early page", [&] { return MusicTest::withPagesHidden(ogg, 8192, hidden); },
         hiddenText},
        {"in a page past the first read",
         [&] { return MusicTest::withPagesHidden(ogg, ogg.size() / 2, hidden); }, hiddenText},
        // The page begins in the last page of the first read, as its last 100 bytes, and ends in
        // the second read: its checksum waits for the bytes of the next read.
        {"across two reads",
         [&] {
             return MusicTest::withPagesEdited(ogg, [&](MusicTest::EditedPage& page) {
                 if (page.offset == lastInFirstRead) {
                     EXPECT_TRUE(MusicTest::addPacket(page, longPage.substr(0, 100)));
                     page.after = longPage.substr(100);
                 }
             });
         },
         hiddenText},
        {"in an unfinished page at the end", [&] { return ogg + claimsLongest + hidden; },
         hiddenText},
        {"a capture pattern whose checksum is wrong",
         [&] { return MusicTest::withPagesHidden(ogg, ogg.size() / 2, wrongChecksum); },
         "<no error>"},
        {"a text that names the capture pattern 200 times",
         [&] { return MusicTest::withPagesHidden(ogg, 8192, text); }, "<no error>"},
        {"capture patterns that claim the longest body",
         [&] {
             std::string bytes = ogg;
             for (std::size_t at : {4096, 8192, 16384}) {
                 bytes = MusicTest::withPagesHidden(bytes, at,
                                                    std::string(claimsLongest) + claimsLongest);
             }
             return bytes;
         },
         "<no error>"},
        {"capture patterns that cost between 1 and 2 MiB more than the data's size",
         [&] { return MusicTest::withPagesHidden(ogg, 8192, patterns); },
         "vorbis: Invalid Ogg data: too many capture patterns inside pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.make();
        EXPECT_EQ(MusicTest::errorText([&] { Kyed::oggPagesAreWhole(bytes.data(), bytes.size()); }),
                  c.text);
        std::istringstream stream(bytes);
        EXPECT_EQ(MusicTest::errorText([&] { Kyed::oggPagesAreWhole(stream); }), c.text);
    }
}

// A stream that fails from some byte on, as a failing device would.
class StreamFailingAt : public std::streambuf {
public:
    StreamFailingAt(const std::string& data, std::size_t failAt) : data_(data), failAt_(failAt) {}

protected:
    int_type underflow() override {
        if (next_ >= data_.size()) {
            return traits_type::eof();
        }
        if (next_ >= failAt_) {
            throw std::runtime_error("device error");
        }
        const std::size_t length =
            std::min<std::size_t>(512, std::min(failAt_, data_.size()) - next_);
        char* start = data_.data() + next_;
        setg(start, start, start + length);
        next_ += length;
        return traits_type::to_int_type(*start);
    }

private:
    std::string data_;
    std::size_t next_ = 0;
    std::size_t failAt_;
};

// Even where the pages read so far are whole (the read fails where a page begins).
TEST(OggPageScan, AStreamThatFailsIsNotWhole) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::fileContents(MusicTest::makeOgg(dir, severalReads));
    for (const std::size_t failAt :
         {ogg.find("OggS", scanReadBytes / 2), ogg.find("OggS", ogg.size() / 2), ogg.size()}) {
        SCOPED_TRACE(failAt);
        StreamFailingAt buffer(ogg, failAt);
        std::istream stream(&buffer);
        EXPECT_EQ(Kyed::oggPagesAreWhole(stream), failAt == ogg.size());
    }
}

} // namespace

} // namespace ogg_page_scan_test
