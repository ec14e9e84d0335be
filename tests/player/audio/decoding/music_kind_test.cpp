// Music that is no Ogg Vorbis is refused with what it is, read whole and streamed: other formats
// that ffmpeg and sox write are named (Matroska and WebM with the audio codec they carry, when it
// is one known; MPEG audio by its layer, behind an ID3 tag with or without a footer), a file too
// short for music says its size, and a first page whose checksum fails is named as damage. Data of no known kind keeps the decoder's text.

#include "player/audio/decoding/vorbis_decoder.h"
#include "player/audio/pages/music_kind.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/player/audio/vorbis_setup_editing.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace music_kind_test {

namespace {

// An Ogg page as long as pages can be (255 segments of 255 bytes), beginning a stream with a Vorbis
// identification header: the probe's length, 65,307 bytes. Its checksum is right unless damaged.
std::string longestFirstPage(bool damaged) {
    std::string header = MusicTest::makePage(1, 0, false, {}, "").substr(0, 27);
    header[5] = MusicTest::beginsStream;
    header[26] = static_cast<char>(255);
    header.append(255, static_cast<char>(255));
    std::string body(255 * 255, '\0');
    body.replace(0, 7, "\x01vorbis");
    std::string page = MusicTest::withChecksum(header, body);
    if (damaged) {
        page.back() ^= 1;
    }
    EXPECT_EQ(page.size(), Kyed::musicKindBytes);
    return page;
}

// An ID3 (version 2.4) tag of the given size in all, its bytes after the header zero; with a
// footer (flagged in the header, the header's copy beginning "3DI"), which the size leaves out.
std::string id3Tag(std::size_t bytes, bool footer = false) {
    const std::size_t size = bytes - (footer ? 20 : 10);
    std::string header("\x04\0", 2);  // version 4, revision 0
    header += footer ? '\x10' : '\0'; // the flags
    for (int shift = 21; shift >= 0; shift -= 7) {
        header += static_cast<char>((size >> shift) & 0x7f);
    }
    return "ID3" + header + std::string(size, '\0') + (footer ? "3DI" + header : "");
}

TEST(MusicKind, ARefusalNamesWhatTheFileHolds) {
    ScratchDirectory dir;
    Kyen::DirectFileSystem files;
    const std::string wav = dir.file("tone.wav");
    MusicTest::run("sox -R -n -r 16000 -c 1 -b 16 '" + wav + "' synth 0.3 sine 440 vol 0.5");
    const auto ffmpeg = [&](const std::string& name, const std::string& codec) {
        MusicTest::run("ffmpeg -nostdin -loglevel error -y -i '" + wav + "' " + codec + " '" +
                       dir.file(name) + "'");
        return name;
    };
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::blip);
    dir.write("one-byte.ogg", "O");
    // The smallest file that may be Ogg Vorbis: the page of an identification header alone, 58
    // bytes; one byte less is too short.
    const std::string firstPage = MusicTest::fileContents(ogg).substr(0, 58);
    dir.write("58-bytes.ogg", firstPage);
    dir.write("57-bytes.ogg", firstPage.substr(0, 57));
    // A first page as long as a page can be (the probe's length), its checksum failing.
    dir.write("longest-page-damaged.ogg", longestFirstPage(true));
    // An MPEG layer II stream behind an ID3 tag.
    ffmpeg("mp2.mp2", "-c:a mp2 -f mp2");
    dir.write("tagged-mp2.mp3", id3Tag(100) + MusicTest::fileContents(dir.file("mp2.mp2")));
    dir.write("footed-mp2.mp3", id3Tag(100, true) + MusicTest::fileContents(dir.file("mp2.mp2")));
    // Matroska and WebM of no audio codec known: PCM sound, and pictures alone.
    MusicTest::run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=size=16x16:rate=5:d=0.4 "
                   "-c:v libvpx -f webm '" +
                   dir.file("pictures.webm") + "'");
    dir.write("id-page-damaged.ogg",
              MusicTest::withPagesDamaged(MusicTest::fileContents(ogg), {0}));
    const std::string holds = "vorbis: the file holds ";
    const std::string notVorbis = "; the player plays Vorbis";
    const struct {
        std::string file;
        std::string text;
    } table[] = {
        {ffmpeg("opus.ogg", "-c:a libopus -f ogg"), holds + "Opus" + notVorbis},
        {ffmpeg("flac-in-ogg.ogg", "-c:a flac -f ogg"), holds + "FLAC" + notVorbis},
        {ffmpeg("speex.ogg", "-c:a libspeex -f ogg"), holds + "Speex" + notVorbis},
        {ffmpeg("flac.ogg", "-c:a flac -f flac"), holds + "FLAC" + notVorbis},
        {ffmpeg("mp3.ogg", "-c:a libmp3lame -f mp3"), holds + "MP3" + notVorbis},
        {ffmpeg("wav.ogg", "-c:a pcm_s16le -f wav"), holds + "WAV" + notVorbis},
        {ffmpeg("vorbis.mka", "-c:a libvorbis -f matroska"),
         holds + "Vorbis in Matroska; the player plays Vorbis in Ogg"},
        {ffmpeg("vorbis.webm", "-c:a libvorbis -f webm"),
         holds + "Vorbis in WebM; the player plays Vorbis in Ogg"},
        {ffmpeg("opus.webm", "-c:a libopus -f webm"),
         holds + "Opus in WebM; the player plays Vorbis in Ogg"},
        {"mp2.mp2", holds + "MPEG layer II audio" + notVorbis},
        {"tagged-mp2.mp3", holds + "MPEG layer II audio" + notVorbis},
        {"footed-mp2.mp3", holds + "MPEG layer II audio" + notVorbis},
        {ffmpeg("pcm.mka", "-c:a pcm_s16le -f matroska"),
         holds + "Matroska; the player plays Vorbis in Ogg"},
        {"pictures.webm", holds + "WebM; the player plays Vorbis in Ogg"},
        {"57-bytes.ogg", "vorbis: the file holds 57 bytes; too short for Ogg Vorbis"},
        {"58-bytes.ogg", "vorbis: Invalid Ogg data: a Vorbis stream ends before its setup header"},
        {"longest-page-damaged.ogg", "vorbis: Invalid Ogg data: the page of a Vorbis stream's "
                                     "identification header is damaged"},
        {"one-byte.ogg", "vorbis: the file holds 1 byte; too short for Ogg Vorbis"},
        {"id-page-damaged.ogg", "vorbis: Invalid Ogg data: the page of a Vorbis stream's "
                                "identification header is damaged"},
    };
    for (const auto& row : table) {
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(row.file + (inMemory ? ", in memory" : ", streamed"));
            EXPECT_EQ(MusicTest::errorText([&] {
                          Kyed::VorbisDecoder::open(dir.file(row.file).c_str(), inMemory, files);
                      }),
                      row.text);
        }
    }
}

// The probe's bytes are read within their end: a first page that goes on beyond them is not judged
// (its checksum cannot be told), and an ID3 tag's audio is told by its frame header only when the
// bytes hold all four of its bytes. Each probe lies in a buffer of its own size.
TEST(MusicKind, TheProbeIsReadWithinItsBytes) {
    const std::string page = longestFirstPage(true);
    const std::string mp2Frame = "\xff\xfd\x90\x04"; // MPEG-1 layer II, 128 kbit/s, 44.1 kHz
    const std::string holds = "vorbis: the file holds ";
    const struct {
        const char* name;
        std::string probe;
        std::string text;
    } table[] = {
        {"a damaged first page one byte longer than the probe", page.substr(0, page.size() - 1),
         ""},
        {"an ID3 tag that fills the probe", id3Tag(100), holds + "MP3; the player plays Vorbis"},
        {"an ID3 tag and three bytes of a frame header", id3Tag(100) + mp2Frame.substr(0, 3),
         holds + "MP3; the player plays Vorbis"},
        {"an ID3 tag and a whole frame header", id3Tag(100) + mp2Frame,
         holds + "MPEG layer II audio; the player plays Vorbis"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::vector<char> probe(row.probe.begin(), row.probe.end());
        EXPECT_EQ(Kyed::musicKindRefusal(probe.data(), probe.size(), 1 << 20), row.text);
    }
}

} // namespace

} // namespace music_kind_test
