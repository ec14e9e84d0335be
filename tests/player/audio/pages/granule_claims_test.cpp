// What the pages of a Vorbis stream show against the granule positions they claim, page by page:
// a claim is believed when the packets ended since the last one believed could hold it (every
// packet at the longest block, exactly, included), and the room starts anew at each claim believed,
// so that a claim a few seconds off is named however many pages went before it. Audio packets that
// begin as a header does are counted from the first one on.

#include "player/audio/pages/granule_evidence.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstdint>
#include <string>
#include <vector>

namespace granule_claims_test {

namespace {

constexpr std::uint32_t serial = 77;
constexpr std::int64_t longBlock = Kyed::GranuleEvidence::packetFrames;

// A page of audio: the packets it ends and the granule position it claims.
struct AudioPage {
    int packets;
    std::int64_t granule;
};

// The evidence of a stream of the three header pages' packets, then the audio pages, each packet
// of a few bytes beginning as audio does (its first bit clear), but the first audio packet's when
// firstUndecodable.
Kyed::StreamGranules evidenceOf(const std::vector<AudioPage>& pages,
                                bool firstUndecodable = false) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    Kyed::GranuleEvidence evidence;
    std::int64_t number = 0;
    const auto packetIn = [&](std::string bytes, std::int64_t granule, bool first) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(bytes.data());
        packet.bytes = long(bytes.size());
        packet.b_o_s = first ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = number++;
        ogg_stream_packetin(&stream, &packet);
    };
    const auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0)
            evidence.add(page);
    };
    packetIn(std::string("\x01vorbis") + std::string(23, '\0'), 0, true);
    flush();
    packetIn("\x03vorbis", 0, false);
    packetIn("\x05vorbis", 0, false);
    flush();
    bool first = true;
    for (const AudioPage& page : pages) {
        for (int i = 0; i < page.packets; ++i) {
            packetIn(std::string(first && firstUndecodable ? "\x01" : "\x02") + "audio",
                     i + 1 == page.packets ? page.granule : -1, false);
            first = false;
        }
        flush();
    }
    ogg_stream_clear(&stream);
    return evidence.found();
}

TEST(GranuleClaims, AreBelievedAsFarAsThePacketsEndedSinceTheLastBelievedCouldHold) {
    // Pages of four packets at the short block of 1,024 samples...
    std::vector<AudioPage> pages;
    for (std::int64_t i = 1; i <= 12; ++i)
        pages.push_back({4, i * 4 * 1024});
    const std::int64_t last = pages.back().granule;
    // ... and every packet at the longest block: the room exactly.
    std::vector<AudioPage> longBlocks;
    for (std::int64_t i = 1; i <= 4; ++i)
        longBlocks.push_back({4, i * 4 * longBlock});
    const struct {
        const char* name;
        std::vector<AudioPage> pages;
        bool endBelievable;
        std::uint64_t contradicting;
    } table[] = {
        {"every claim as its packets hold", pages, true, 0},
        {"every packet at the longest block", longBlocks, true, 0},
        {"one sample beyond every packet at the longest block",
         {{4, 4 * longBlock}, {4, 8 * longBlock + 1}},
         false,
         1},
        // Far less than the twelve pages before could hold, more than one page can.
        {"the last claim 3 s more",
         [&] {
             std::vector<AudioPage> claimed = pages;
             claimed.push_back({4, last + 4 * 1024 + 3 * 44100});
             return claimed;
         }(),
         false, 1},
        {"one claim 2 s more, the pages after it as they are",
         [&] {
             std::vector<AudioPage> claimed = pages;
             claimed[6].granule += 2 * 44100;
             return claimed;
         }(),
         true, 1},
        {"a claim below the last believed", {{4, 4096}, {4, 4000}}, false, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const Kyed::StreamGranules found = evidenceOf(row.pages);
        EXPECT_EQ(found.endBelievable, row.endBelievable);
        EXPECT_EQ(found.contradicting, row.contradicting);
        EXPECT_EQ(found.undecodablePackets, 0u);
        EXPECT_FALSE(found.startLost);
    }
}

TEST(GranuleClaims, AudioPacketsThatBeginAsAHeaderAreCountedFromTheFirst) {
    EXPECT_EQ(evidenceOf({{4, 4096}, {4, 8192}}, true).undecodablePackets, 1u);
    EXPECT_EQ(evidenceOf({{4, 4096}, {4, 8192}}, false).undecodablePackets, 0u);
}

} // namespace

} // namespace granule_claims_test
