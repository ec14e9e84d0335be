// The decoder's links against the walk's: the same links pass; a link at another offset, of
// another serial number at the offset the walk found, or one more or fewer, are refused.

#include "player/audio/decoding/vorbis_scanned_links.h"

#include "tests/player/audio/music_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorbis_scanned_links_test {

namespace {

TEST(VorbisScannedLinks, PassOnlyTheLinksTheWalkFound) {
    const std::vector<Kyed::VorbisLink> scanned{{0, 7, 0, {}, {}, {}}, {5000, 8, 5000, {}, {}, {}}};
    const std::string refused =
        "vorbis: Invalid Ogg data: the decoder finds other links than the pages hold";
    const struct {
        const char* name;
        std::vector<ogg_int64_t> offsets; // of the decoder's links
        std::vector<ogg_uint32_t> serials;
        std::string text;
    } rows[] = {
        {"the same links", {0, 5000}, {7, 8}, "<no error>"},
        {"a link at another offset", {0, 5001}, {7, 8}, refused},
        {"a link at the offset with another serial number", {0, 5000}, {7, 9}, refused},
        {"one link fewer", {0}, {7}, refused},
        {"one link more", {0, 5000, 9000}, {7, 8, 10}, refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ogg_int64_t> offsets = row.offsets;
        std::vector<ogg_uint32_t> serials = row.serials;
        offsets.push_back(20000); // the data's end
        OggVorbis_File file{};
        file.links = static_cast<int>(serials.size());
        file.offsets = offsets.data();
        file.serialnos = serials.data();
        EXPECT_EQ(MusicTest::errorText([&] { Kyed::requireTheScannedLinks(file, scanned); }),
                  row.text);
    }
}

} // namespace

} // namespace vorbis_scanned_links_test
