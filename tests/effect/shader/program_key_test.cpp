/*
 * Pins down the text form of a program key, which writes the options and eight light slots as
 * lower-case hex digits at fixed places. The tests change one input at a time and look for its
 * digits at a known offset, then check which texts count as starting with a key. A change of
 * layout, byte order or letter case therefore shows up here.
 */
#include "effect/shader/program_key.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace program_key_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

std::string keyOf(const Options& options, const LightSetup& lights) {
    return programKey(options, lights).text;
}

// A light takes 12 digits: 8 for the type, 2 for the flags and 2 for the depth blur.
std::string zeroLights(int count) {
    return std::string(static_cast<std::size_t>(count) * 12, '0');
}

TEST(ProgramKey, WorkedExample) {
    Options options(Phong, Options::Diffuse | Options::Specular | Options::Texture);
    LightSetup lights;
    lights[0] = {LightDesc::Directional, LightDesc::Shadow, 1};
    lights[1] = {LightDesc::Point, LightDesc::SpecularLight, 0};
    // The first 20 digits are the model (01000000), the flags 0x2000c low byte first (0c000200),
    // the light-map mask and the bones. Two lights and six zero slots bring the length to 20 + 8 *
    // 12 = 116.
    const std::string expected = "010000000c0002000000"
                                 "010000000101"
                                 "020000000800" +
                                 zeroLights(6);
    ASSERT_EQ(expected.size(), programKeyLength);
    EXPECT_EQ(keyOf(options, lights), expected);
}

// Every byte counts, in its place and order, also where no stage looks.
TEST(ProgramKey, EveryByteHasItsDigits) {
    struct Case {
        const char* what;
        std::function<void(Options&, LightSetup&)> change;
        // Offset in digits, not bytes. Slot i starts at 20 + 12 * i, so the flags of slot 3 are at
        // 20 + 36 + 8 = 64.
        std::size_t at;
        const char* digits;
    };
    const Case cases[] = {
        {"model, low byte first", [](Options& o, LightSetup&) { o.setModel(0x01020304); }, 0,
         "04030201"},
        {"a negative model", [](Options& o, LightSetup&) { o.setModel(-1); }, 0, "ffffffff"},
        {"flag bit 31, which no stage reads",
         [](Options& o, LightSetup&) { o.setFlags(0x80000000u); }, 8, "00000080"},
        {"light-map mask", [](Options& o, LightSetup&) { o.setLightMapped(7, true); }, 16, "80"},
        {"bones", [](Options& o, LightSetup&) { o.setBones(0xab); }, 18, "ab"},
        {"a type above 3", [](Options&, LightSetup& l) { l[2].type = 0x107; }, 44, "07010000"},
        {"a light flag above bit 3", [](Options&, LightSetup& l) { l[3].flags = 0xf0; }, 64, "f0"},
        {"depth blur of an unshadowed light in the last slot",
         [](Options&, LightSetup& l) { l[7].depthBlur = 0xcd; }, 114, "cd"},
        {"lights of a shadow model",
         [](Options& o, LightSetup& l) {
             // A shadow model's prologue names no lights, yet the key still records them.
             o.setModel(Depth);
             l[0].type = LightDesc::Spot;
         },
         20, "03000000"},
    };
    // Guards against a case whose expected digits are already there by default.
    const std::string blank = keyOf(Options(), LightSetup());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        LightSetup lights;
        c.change(options, lights);
        const std::string key = keyOf(options, lights);
        ASSERT_EQ(key.size(), programKeyLength);
        EXPECT_TRUE(startsWithProgramKey(key.c_str()));
        EXPECT_EQ(key.substr(c.at, std::string(c.digits).size()), c.digits);
        EXPECT_NE(key, blank);
    }
}

TEST(ProgramKey, RecognisesAWholeKeyAtTheStartOfAText) {
    const std::string key = keyOf(Options(Phong, 0x2000c), LightSetup());
    EXPECT_TRUE(startsWithProgramKey(key.c_str()));
    EXPECT_TRUE(startsWithProgramKey((key + ":patch").c_str()));
    EXPECT_FALSE(startsWithProgramKey(key.substr(1).c_str()));
    std::string upper = key;
    // Digit 9 is the c of the flags' low byte 0c, so only the letter case is wrong here.
    upper[9] = 'C';
    EXPECT_FALSE(startsWithProgramKey(upper.c_str()));
    EXPECT_FALSE(startsWithProgramKey(""));
}

} // namespace

} // namespace program_key_test
