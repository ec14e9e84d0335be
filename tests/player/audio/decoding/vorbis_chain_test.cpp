// Chained music (Ogg Vorbis files one after the other, as cat joins them): every link plays whole
// from the start, including a first link of one audio page, and the decoder's time runs on across
// the links, each at its own rate, in both modes of Kyed::VorbisDecoder and on damaged data. The
// longest chain the setup check lets through opens on a small stack.

#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/pages/vorbis_setup_check.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorbis_chain_test {

namespace {

using MusicTest::Pcm;

struct Link {
    int rate;
    int channels;
    std::uint64_t lengthMs;
    int quality;
};

struct Chain {
    const char* name;
    std::vector<Link> links;
    // Times to seek to, at least one in each link.
    std::vector<std::uint64_t> seeks;
};

const Chain chains[] = {
    {"4 s and 3 s, 44.1 kHz stereo",
     {{44100, 2, 4000, 3}, {44100, 2, 3000, 3}},
     {1000, 5000, 6900}},
    {"44.1 kHz mono, then 8 kHz mono",
     {{44100, 1, 2500, 3}, {8000, 1, 3000, 3}},
     {300, 2750, 5000}},
    {"a first link of one audio page, then 48 kHz stereo",
     {{22050, 1, 200, 0}, {48000, 2, 2000, 3}},
     {100, 200, 1234, 2150}},
};

// The number of Ogg pages in the bytes.
int pageCount(const std::string& bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    int pages = 0;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        ++pages;
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Damaged: a few bytes before the last page of the last link, which hide no sound but make the data
// damaged (decoded from memory and seeked by decoding).
enum class Mode { Memory, Streamed, Damaged };

// A chain's links, each encoded alone (a serial number of its own) and decoded alone: the chain's
// bytes, the links' samples one after the other, and where each link starts in them.
struct MadeChain {
    std::string bytes;
    Pcm whole;
    std::vector<std::size_t> linkStarts;
};

// The chain made and decoded once per program: every mode's tests read the same links.
const MadeChain& madeChain(const Chain& chain) {
    static std::map<const Chain*, MadeChain> made;
    const auto found = made.find(&chain);
    if (found != made.end()) {
        return found->second;
    }
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    MadeChain result;
    for (std::size_t i = 0; i < chain.links.size(); ++i) {
        const Link& link = chain.links[i];
        const std::string wav = "link" + std::to_string(i) + ".wav";
        const std::string ogg = "link" + std::to_string(i) + ".ogg";
        makeWithTools(dir, "sox -n -r " + std::to_string(link.rate) + " -c " +
                               std::to_string(link.channels) + " -b 16 '" + wav + "' synth " +
                               std::to_string(link.lengthMs / 1000.0) + " sine " +
                               std::to_string(200 + 100 * i) + "-" + std::to_string(link.rate / 3) +
                               " vol 0.5 && oggenc -Q -q " + std::to_string(link.quality) + " -s " +
                               std::to_string(100 + i) + " -o '" + ogg + "' '" + wav + "'");
        const std::string linkBytes = MusicTest::fileContents(dir.file(ogg));
        if (link.lengthMs < 1000) {
            // Three header packets on two pages, the audio on one.
            EXPECT_EQ(pageCount(linkBytes), 3) << "a link of one audio page";
        }
        result.bytes += linkBytes;
        Kyed::VorbisDecoder alone = Kyed::VorbisDecoder::open(dir.file(ogg).c_str(), true, files);
        const Pcm pcm = MusicTest::decodeRest(alone);
        EXPECT_EQ(pcm.size(), link.lengthMs * link.rate / 1000 * link.channels);
        result.linkStarts.push_back(result.whole.size());
        result.whole.insert(result.whole.end(), pcm.begin(), pcm.end());
    }
    return made.emplace(&chain, std::move(result)).first->second;
}

class Chains : public ::testing::TestWithParam<Mode> {
protected:
    // The chain (madeChain) written as chain.ogg, damaged in the mode that asks for it.
    void makeChain(const Chain& chain) {
        const MadeChain& made = madeChain(chain);
        whole = made.whole;
        linkStarts = made.linkStarts;
        std::string bytes = made.bytes;
        if (GetParam() == Mode::Damaged) {
            bytes.insert(bytes.rfind("OggS"), "no page here");
        }
        dir.write("chain.ogg", bytes);
    }

    Kyed::VorbisDecoder open() {
        return Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(),
                                         GetParam() != Mode::Streamed, files);
    }

    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    Pcm whole;                           // the links decoded alone, one after the other
    std::vector<std::size_t> linkStarts; // where each link starts in whole
};

TEST_P(Chains, PlayEveryLinkWholeFromTheStart) {
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        makeChain(chain);
        std::uint64_t lengthMs = 0;
        for (const Link& link : chain.links) {
            lengthMs += link.lengthMs;
        }
        Kyed::VorbisDecoder decoder = open();
        EXPECT_EQ(decoder.lengthMs(), lengthMs);
        EXPECT_EQ(decoder.positionMs(), 0u);
        const Pcm decoded = MusicTest::decodeRest(decoder);
        EXPECT_EQ(decoded.size(), whole.size());
        EXPECT_TRUE(decoded == whole) << "the links as decoded alone";
        EXPECT_EQ(decoder.positionMs(), lengthMs);
    }
}

// The frame of the link that the samples start at: the first at or after from (up to one packet
// after it) where they equal the link decoded alone. Nothing when there is none.
std::optional<std::uint64_t> frameOf(const Pcm& samples, const Pcm& whole, std::size_t linkStart,
                                     int channels, std::uint64_t from) {
    for (std::uint64_t frame = from; frame <= from + 2048; ++frame) {
        if (MusicTest::maxDifference(samples, whole, linkStart + frame * channels) == 0) {
            return frame;
        }
    }
    return std::nullopt;
}

// After a seek, the decoder stands at most one packet after the time sought (the integer decoder's
// own seek lands a little late in a link after a short one) and the position is the time of the
// samples that follow: those of the link at that time, at the link's own rate.
TEST_P(Chains, KeepTheirTimeAcrossTheLinks) {
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        makeChain(chain);
        Kyed::VorbisDecoder decoder = open();
        for (std::uint64_t ms : chain.seeks) {
            SCOPED_TRACE(ms);
            std::size_t link = 0;
            std::uint64_t linkStartMs = 0;
            while (ms >= linkStartMs + chain.links[link].lengthMs) {
                linkStartMs += chain.links[link++].lengthMs;
            }
            const Link& l = chain.links[link];
            decoder.seekMs(ms);
            const std::uint64_t position = decoder.positionMs();
            EXPECT_GE(position + 1, ms);
            EXPECT_LE(position, ms + 2048u * 1000 / l.rate) << "within one packet";
            const Pcm next = MusicTest::decodeSome(decoder, 64 * l.channels);
            ASSERT_EQ(next.size(), 64u * l.channels);
            const std::optional<std::uint64_t> frame = frameOf(
                next, whole, linkStarts[link], l.channels, (ms - linkStartMs) * l.rate / 1000);
            ASSERT_TRUE(frame) << "the link's own samples";
            EXPECT_EQ(position, linkStartMs + *frame * 1000 / l.rate);
        }
    }
}

// Runs action on a thread of stackBytes of stack and waits for it to end.
void runWithStack(std::size_t stackBytes, const std::function<void()>& action) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created =
        pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&action));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

// The decoder's open walks a chain's links recursively, taking stack for each: the longest chain
// the check lets through opens on a thread of 1 MB of stack (the Windows player opens music on its
// main thread, which mingw gives 2 MB), in both modes; one link more is refused.
TEST(LongestChain, OpensOnAStackOf1MBAndOneLinkMoreIsRefused) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const MusicTest::VorbisFileParts parts = MusicTest::splitVorbisFile(
        MusicTest::fileContents(MusicTest::makeOgg(dir, MusicTest::blip)));
    const std::size_t longest = Kyed::VorbisSetupLimits::links;
    for (const std::size_t links : {longest, longest + 1}) {
        dir.write("chain.ogg", MusicTest::chainOfSmallestLinks(parts, links));
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::to_string(links) + " links, in memory: " + std::to_string(inMemory));
            std::string text;
            runWithStack(std::size_t(1) << 20, [&] {
                text = MusicTest::errorText([&] {
                    Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), inMemory, files);
                });
            });
            EXPECT_EQ(text, links == longest ? "<no error>"
                                             : "vorbis: Invalid Ogg data: more than " +
                                                   std::to_string(longest) + " links");
        }
    }
}

// Chains of hundreds of short oggenc links, whose headers the decoder keeps from the open on, open
// and play into their last link: the bound on all links' headers lies above them.
TEST(LongChains, OfOggencLinksOpenAndPlayToTheLastLink) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const struct {
        MusicTest::Music music;
        int quality;
        std::size_t links;
    } chains[] = {
        {{"stereo.ogg", 44100, 2, 10, "sine 440 vol 0.5"}, 10, 412},
        {{"six.ogg", 48000, 6, 10, "sine 440 vol 0.5"}, 2, 306},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c.music.name);
        const std::string wav = dir.file(c.music.name + ".wav");
        MusicTest::run("sox -R -n -r " + std::to_string(c.music.rate) + " -c " +
                       std::to_string(c.music.channels) + " -b 16 '" + wav + "' synth 0.01 " +
                       c.music.synth);
        MusicTest::run("oggenc -Q -q " + std::to_string(c.quality) + " -s 1 -o '" +
                       dir.file(c.music.name) + "' '" + wav + "'");
        dir.write("chain.ogg",
                  MusicTest::chainOf(MusicTest::fileContents(dir.file(c.music.name)), c.links, 1));
        const std::string text = MusicTest::errorText([&] {
            Kyed::VorbisDecoder decoder =
                Kyed::VorbisDecoder::open(dir.file("chain.ogg").c_str(), true, files);
            EXPECT_EQ(decoder.lengthMs(), c.links * 10);
            decoder.seekMs(decoder.lengthMs() - 10);
            EXPECT_EQ(MusicTest::decodeRest(decoder).size(),
                      std::size_t(c.music.rate) * c.music.channels / 100);
        });
        EXPECT_EQ(text, "<no error>");
    }
}

std::string modeName(const ::testing::TestParamInfo<Mode>& info) {
    switch (info.param) {
    case Mode::Memory:
        return "Memory";
    case Mode::Streamed:
        return "Streamed";
    default:
        return "Damaged";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Chains,
                         ::testing::Values(Mode::Memory, Mode::Streamed, Mode::Damaged), modeName);

} // namespace

} // namespace vorbis_chain_test
