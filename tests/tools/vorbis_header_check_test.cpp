#include "tools/make_sample/vorbis_header_check.h"

#include "tests/player/audio/music_fixtures.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbis_header_check_test {

namespace {

// Only a file that begins an Ogg Vorbis stream passes; the check reads no further than the first
// packet.
TEST(VorbisHeaderCheck, PassesOnlyFilesThatBeginAnOggVorbisStream) {
    ScratchDirectory dir;
    const std::string ogg = MusicTest::makeOgg(dir, MusicTest::monoSweep);
    const std::string bytes = MusicTest::fileContents(ogg);
    const std::string wav = ogg + ".wav"; // left behind by makeOgg
    std::string notVorbis = bytes;
    notVorbis[28 + static_cast<unsigned char>(bytes[26])] = 'V';
    dir.write("cut.ogg", bytes.substr(0, 40));
    dir.write("other.ogg", notVorbis);
    dir.write("head.ogg", bytes.substr(0, 27 + static_cast<unsigned char>(bytes[26]) + 16));

    EXPECT_TRUE(SampleProduction::beginsOggVorbisStream(ogg));
    EXPECT_TRUE(SampleProduction::beginsOggVorbisStream(dir.file("head.ogg")));
    for (const std::string& path :
         {wav, dir.file("cut.ogg"), dir.file("other.ogg"), dir.file("absent.ogg")})
        EXPECT_FALSE(SampleProduction::beginsOggVorbisStream(path)) << path;
}

} // namespace

} // namespace vorbis_header_check_test
