// Music that is no Ogg Vorbis is refused with what it is, read whole and streamed: other formats
// that ffmpeg and sox write are named, a file too short for music says its size, and a first page
// whose checksum fails is named as damage. Data of no known kind keeps the decoder's text.

#include "player/audio/decoding/vorbis_decoder.h"

#include "base/direct_file_system.h"
#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace music_kind_test {

namespace {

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

} // namespace

} // namespace music_kind_test
