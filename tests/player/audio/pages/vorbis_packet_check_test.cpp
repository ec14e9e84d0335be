// The check of audio packets against their stream's setup, read as the decoder reads them: every
// packet that encoders write fits; a packet cut short does not (when it has sound to read); and of
// music that ffmpeg's concat demuxer joins from two files of other qualities (the first's headers,
// both files' packets) the second file's packets do not. Such music opens named, and plays its
// whole length.

#include "player/audio/pages/vorbis_packet_check.h"

#include "base/direct_file_system.h"
#include "player/audio/samples/music_sample_source.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_writer.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <string>
#include <vector>

namespace vorbis_packet_check_test {

namespace {

using Packet = std::vector<unsigned char>;

// The packets of the first stream of Ogg data, in order.
std::vector<Packet> packetsOf(const std::string& bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state stream;
    bool begun = false;
    std::vector<Packet> packets;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!begun) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            begun = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
        }
    }
    if (begun) {
        ogg_stream_clear(&stream);
    }
    ogg_sync_clear(&sync);
    return packets;
}

// The check made from the stream's headers (its first three packets).
Kyed::VorbisPacketCheck checkOf(const std::vector<Packet>& packets) {
    const auto identification =
        Kyed::readVorbisIdentification(packets.at(0).data(), packets.at(0).size());
    return Kyed::VorbisPacketCheck(
        Kyed::readVorbisSetup(packets.at(2).data(), packets.at(2).size(), *identification).packets);
}

// The audio packets from first to last (of the packets) that do not fit.
std::size_t notFitting(Kyed::VorbisPacketCheck& check, const std::vector<Packet>& packets,
                       std::size_t first, std::size_t last) {
    std::size_t count = 0;
    for (std::size_t i = first; i < last; ++i) {
        count += check.doesNotFit(packets[i].data(), packets[i].size()) ? 1 : 0;
    }
    return count;
}

// Each rule at its limit, on packets written bit by bit for a setup of three modes (two mode bits),
// a floor of one point decoded with a book of 1-bit codes, and a residue of one partition of 16
// values in two classifications (the first with a stage of 1-bit codes, the second with none),
// its classification words coded with 2-bit codes of four entries (two of them beyond the two
// classifications).
TEST(VorbisPacketCheck, ReadsAsTheDecoderReadsToTheLimits) {
    MusicTest::SetupFields fields;
    MusicTest::CodebookFields words;
    words.entries = 4;
    words.lengths = {2, 2, 2, 2};
    words.lookupType = 0;
    fields.codebooks.push_back(words);
    fields.floors[0].partitions = 1;
    fields.floors[0].subbooks = {1};
    fields.floors[0].points = {1};
    fields.residues[0].end = 16;
    fields.residues[0].classifications = 2;
    fields.residues[0].classbook = 1;
    fields.residues[0].cascades = {1, 0};
    fields.residues[0].books = {0};
    fields.modes.resize(3);
    const std::string setup = MusicTest::writeSetup(fields);
    Kyed::VorbisIdentification identification;
    identification.channels = 2;
    identification.shortBlock = 256;
    identification.longBlock = 2048;
    Kyed::VorbisPacketCheck check(
        Kyed::readVorbisSetup(reinterpret_cast<const unsigned char*>(setup.data()), setup.size(),
                              identification)
            .packets);

    // A packet of the fields given (value, bits), in the order the decoder reads them.
    using Fields = std::vector<std::pair<std::uint32_t, unsigned>>;
    const auto packet = [](const Fields& fields) {
        MusicTest::BitWriter out;
        for (const auto& [value, bits] : fields) {
            out.put(value, bits);
        }
        return out.bytes();
    };
    // Audio, mode 0; the first channel's floor sounds (its two values, its point's 1-bit code), the
    // second's does not; then the residue's classification word (a 2-bit code: its first bit is
    // the code's high one).
    const auto withWord = [](unsigned word) {
        return Fields{{0, 1}, {0, 2}, {1, 1},         {0, 8},       {0, 8},
                      {0, 1}, {0, 1}, {word >> 1, 1}, {word & 1, 1}};
    };
    Fields whole = withWord(0);
    whole.insert(whole.end(), 16, {1, 1}); // the first classification's 16 values: 40 bits
    const std::string wholePacket = packet(whole);
    ASSERT_EQ(wholePacket.size(), 5u);
    const struct {
        const char* name;
        std::string packet;
        bool fits;
    } table[] = {
        {"the last mode the setup has", packet({{0, 1}, {2, 2}, {0, 1}, {0, 1}}), true},
        {"the first mode it lacks", packet({{0, 1}, {3, 2}}), false},
        {"a packet read to its last bit", wholePacket, true},
        {"the same a byte short", wholePacket.substr(0, 4), false},
        {"the last classification its residue has", packet(withWord(1)), true},
        {"the first one beyond", packet(withWord(2)), false},
        {"a header", packet({{1, 1}, {3, 2}}), true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check.doesNotFit(reinterpret_cast<const unsigned char*>(row.packet.data()),
                                   row.packet.size()),
                  !row.fits);
    }
}

// A floor's first two values take the bits of its range's largest value, by its multiplier (1 to
// 4: ranges 256, 128, 86 and 64); coupled channels are both decoded when either sounds, and neither
// when both are silent. Each row's setup (written field by field: one floor of one point, a residue
// of type 1 of one partition of 1-bit codes, two channels, one mode) and packet (the first channel
// sounding, the second not, unless the row says otherwise): a packet read to its last bit fits, one
// that lacks the row's last bits does not. The residue's values are chosen so that the packet ends
// where its bytes end: a floor read with a bit more or less, or a residue of one vector more or
// less, shows.
TEST(VorbisPacketCheck, FloorsOfEveryMultiplierAndCoupledChannelsAreReadAsTheDecoderReadsThem) {
    const struct {
        const char* name;
        std::uint32_t multiplier;
        bool coupled;
        bool sounds[2];
        unsigned bitsShort; // how many of the packet's last bits it lacks
    } table[] = {
        {"multiplier 1, whole", 1, false, {true, false}, 0},
        {"multiplier 1, a bit short", 1, false, {true, false}, 1},
        {"multiplier 2, whole", 2, false, {true, false}, 0},
        {"multiplier 2, a bit short", 2, false, {true, false}, 1},
        {"multiplier 3, whole", 3, false, {true, false}, 0},
        {"multiplier 3, a bit short", 3, false, {true, false}, 1},
        {"multiplier 4, whole", 4, false, {true, false}, 0},
        {"multiplier 4, a bit short", 4, false, {true, false}, 1},
        // Coupled: the residue holds both vectors (a value more is two bits more).
        {"coupled, the magnitude sounding, whole", 2, true, {true, false}, 0},
        {"coupled, the magnitude sounding, two bits short", 2, true, {true, false}, 2},
        {"coupled, the angle sounding, whole", 2, true, {false, true}, 0},
        {"coupled, the angle sounding, two bits short", 2, true, {false, true}, 2},
        {"coupled, both silent: no residue", 2, true, {false, false}, 0},
    };
    const std::uint32_t rangeBits[] = {8, 7, 7, 6}; // of 255, 127, 85 and 63
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const unsigned valueBits = rangeBits[row.multiplier - 1];
        // The vectors the residue holds, and the packet's bits for a partition of values values.
        const bool either = row.sounds[0] || row.sounds[1];
        const unsigned vectors =
            row.coupled ? (either ? 2 : 0) : unsigned(row.sounds[0]) + unsigned(row.sounds[1]);
        const auto packetBits = [&](unsigned values) {
            unsigned bits = 1; // audio
            for (const bool sounds : row.sounds) {
                bits += 1 + (sounds ? 2 * valueBits + 1 : 0);
            }
            return bits + vectors * (1 + values);
        };
        // (Where the packet's length does not hang on it, the first tried.)
        unsigned values = 8;
        while ((packetBits(values) - row.bitsShort) % 8 != 0 && values < 16) {
            ++values;
        }
        MusicTest::SetupFields fields;
        fields.floors[0].partitions = 1;
        fields.floors[0].subbooks = {1};
        fields.floors[0].points = {1};
        fields.floors[0].multiplier = row.multiplier;
        fields.residues[0].type = 1;
        fields.residues[0].end = values;
        fields.residues[0].partitionSize = values;
        fields.residues[0].cascades = {1};
        fields.residues[0].books = {0};
        if (row.coupled) {
            fields.mappings[0].coupling = {{0, 1}};
        }
        const std::string setup = MusicTest::writeSetup(fields);
        Kyed::VorbisIdentification identification;
        identification.channels = 2;
        identification.shortBlock = 256;
        identification.longBlock = 2048;
        Kyed::VorbisPacketCheck check(
            Kyed::readVorbisSetup(reinterpret_cast<const unsigned char*>(setup.data()),
                                  setup.size(), identification)
                .packets);

        // Audio (mode 0 takes no bits); each channel's floor: whether it sounds, then its two
        // values and its point's 1-bit code; each vector's classification (a 1-bit code) and its
        // values (1-bit codes).
        MusicTest::BitWriter out;
        out.put(0, 1);
        for (const bool sounds : row.sounds) {
            out.put(sounds ? 1 : 0, 1);
            if (sounds) {
                out.put(0, 2 * valueBits + 1);
            }
        }
        out.put(0, vectors);
        out.put(0, vectors * values);
        const std::string packet =
            out.bytes().substr(0, (packetBits(values) - row.bitsShort + 7) / 8);
        EXPECT_EQ(
            check.doesNotFit(reinterpret_cast<const unsigned char*>(packet.data()), packet.size()),
            row.bitsShort != 0)
            << packetBits(values) << " bits, " << packet.size() << " bytes";
    }
}

TEST(VorbisPacketCheck, PacketsFitTheSetupTheyWereMadeWith) {
    ScratchDirectory dir;
    const std::string wav = dir.file("noise.wav");
    MusicTest::run("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 pinknoise vol 0.5");
    const auto encoded = [&](const std::string& name, const std::string& command) {
        MusicTest::run(command + " '" + dir.file(name) + "'");
        return name;
    };
    const std::string ffmpeg = "ffmpeg -nostdin -loglevel error -y -i '" + wav + "'";
    const std::string files[] = {
        encoded("q0.ogg", "oggenc -Q -q 0 '" + wav + "' -o"),
        encoded("q9.ogg", "oggenc -Q -q 9 '" + wav + "' -o"),
        encoded("managed.ogg", "oggenc -Q -m 64 -M 96 '" + wav + "' -o"),
        encoded("ffmpeg.ogg", ffmpeg + " -c:a libvorbis -q:a 1"),
        encoded("ffmpeg-native.ogg", ffmpeg + " -c:a vorbis -strict -2"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<Packet> packets = packetsOf(MusicTest::fileContents(dir.file(file)));
        ASSERT_GT(packets.size(), 50u);
        Kyed::VorbisPacketCheck check = checkOf(packets);
        EXPECT_EQ(notFitting(check, packets, 3, packets.size()), 0u);
        // Cut to half, each packet (but the shortest, of no sound) runs past its end.
        std::vector<Packet> cut = packets;
        std::size_t sounding = 0;
        for (std::size_t i = 3; i < cut.size(); ++i) {
            sounding += cut[i].size() > 40 ? 1 : 0;
            cut[i].resize(cut[i].size() / 2);
        }
        EXPECT_GE(notFitting(check, cut, 3, cut.size()), sounding);
    }
}

TEST(VorbisPacketCheck, MusicJoinedFromFilesOfOtherQualitiesIsNamedAndPlaysWhole) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const auto encode = [&](const std::string& name, const char* quality, const char* synth) {
        const std::string wav = dir.file(name + ".wav");
        MusicTest::run("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 " + synth);
        MusicTest::run("oggenc -Q -q " + std::string(quality) + " -o '" + dir.file(name) + "' '" +
                       wav + "'");
    };
    encode("low.ogg", "2", "sine 300-3000 vol 0.5");
    encode("high.ogg", "8", "sine 500 vol 0.5");
    const auto joined = [&](const std::string& first, const std::string& second) {
        dir.write("list.txt", "file '" + dir.file(first) + "'\nfile '" + dir.file(second) + "'\n");
        const std::string name = "joined-" + first;
        MusicTest::run("ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i '" +
                       dir.file("list.txt") + "' -c copy '" + dir.file(name) + "'");
        return name;
    };
    const struct {
        std::string file;
        const char* named;
    } table[] = {
        {joined("low.ogg", "high.ogg"), "damaged music: packets that cannot be decoded"},
        {joined("high.ogg", "high.ogg"), ""},
    };
    for (const auto& row : table) {
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(row.file + (inMemory ? ", in memory" : ", streamed"));
            Kyed::MusicSampleSource source(
                Kyed::VorbisDecoder::open(dir.file(row.file).c_str(), inMemory, files));
            EXPECT_EQ(source.damage(), row.named);
            EXPECT_EQ(source.lengthMs(), 4000u);
            EXPECT_EQ(MusicTest::readSource(source).size(), 2u * 4u * 44100u);
        }
    }
    // The first file's packets fit, the second's do not.
    const std::vector<Packet> packets =
        packetsOf(MusicTest::fileContents(dir.file(joined("low.ogg", "high.ogg"))));
    const std::vector<Packet> low = packetsOf(MusicTest::fileContents(dir.file("low.ogg")));
    Kyed::VorbisPacketCheck check = checkOf(packets);
    EXPECT_EQ(notFitting(check, packets, 3, low.size()), 0u);
    EXPECT_GT(notFitting(check, packets, low.size(), packets.size()),
              (packets.size() - low.size()) / 2);
}

} // namespace

} // namespace vorbis_packet_check_test
