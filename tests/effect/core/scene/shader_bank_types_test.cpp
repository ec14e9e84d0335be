// The shader-bank value records (options, light descriptors and setups) and the uniform provider's
// dispatch from codes to operations.

#include "effect/core/scene/shader_bank_types.h"
#include "effect/core/scene/uniform_provider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shader_bank_types_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

TEST(ShaderBankOptions, ConstructorAndSetters) {
    // 0x20004 is bit 17 (texture) plus bit 2 (diffuse), which gives the setters below one bit to
    // clear and one that must survive.
    Options options(Phong, 0x20004);
    options.lightMapMask = 3;
    options.bones = 4;
    // The constructor takes only the model and the flags; the light map mask and the bone count
    // start at zero.
    const Options fresh(Depth, 7);
    EXPECT_EQ(fresh.model, Depth);
    EXPECT_EQ(fresh.flags, 7u);
    EXPECT_EQ(fresh.lightMapMask, 0);
    EXPECT_EQ(fresh.bones, 0);

    // Adds bit 24, 0x01000000, to 0x20004. Clearing the texture bit, 0x20000, then leaves
    // 0x01000004, so each setter keeps the bits of the others.
    options.setScaleNormals(true);
    EXPECT_EQ(options.flags, 0x01020004u);
    options.setTexture(false);
    EXPECT_EQ(options.flags, 0x01000004u);
    options.setTwoSided(true);
    EXPECT_TRUE(options.hasFlag(Options::TwoSided));
    // Replaces the whole word, so the bits set so far are gone. The value holds bits 25 to 31,
    // above the last feature bit, and must be stored unmasked.
    options.setFlags(0xFE000000);
    EXPECT_EQ(options.flags, 0xFE000000u);

    // A mask of 3 has bits 0 and 1 set, one bit per light, so light 1 is mapped and light 2 is
    // not.
    EXPECT_TRUE(options.lightMapped(1));
    EXPECT_FALSE(options.lightMapped(2));
    // The return value is the previous state of the bit, not a success flag. Light 7 was clear, so
    // the call returns false while the mask grows from 3 to 0x83; clearing light 0 then returns
    // true and leaves 0x82.
    EXPECT_FALSE(options.setLightMapped(7, true));
    EXPECT_EQ(options.lightMapMask, 0x83);
    EXPECT_TRUE(options.setLightMapped(0, false));
    EXPECT_EQ(options.lightMapMask, 0x82);
    options.clearLightMapped();
    EXPECT_EQ(options.lightMapMask, 0);

    // Every feature setter sets its own bit.
    const std::vector<void (Options::*)(bool)> setters = {&Options::setLocalViewer,
                                                          &Options::setTwoSided,
                                                          &Options::setDiffuse,
                                                          &Options::setSpecular,
                                                          &Options::setEmission,
                                                          &Options::setAmbientMap,
                                                          &Options::setAllLightMap,
                                                          &Options::setNormalMap,
                                                          &Options::setTangentMap,
                                                          &Options::setBumpMap,
                                                          &Options::setParallax,
                                                          &Options::setReflectionSphere,
                                                          &Options::setReflectionCube,
                                                          &Options::setRefractionCube,
                                                          &Options::setFakeFresnel,
                                                          &Options::setHdr,
                                                          &Options::setAlphaTest,
                                                          &Options::setTexture,
                                                          &Options::setNormalize,
                                                          &Options::setPerVertexMatrix,
                                                          &Options::setFog,
                                                          &Options::setVertexShadowDivide,
                                                          &Options::setAttenuation,
                                                          &Options::setReflectionPlane,
                                                          &Options::setScaleNormals};
    // A setter's place in the list is its bit number, for example setTexture at index 17 for
    // 0x20000. A new option must be added at the index of its bit and this count raised with it.
    ASSERT_EQ(setters.size(), 25u);
    for (std::size_t bit = 0; bit < setters.size(); ++bit) {
        Options one;
        (one.*setters[bit])(true);
        // Comparing the whole word, not just one bit, also catches a setter that touches a
        // neighbouring bit. It relies on default options starting with no flags.
        EXPECT_EQ(one.flags, 1u << bit) << "bit " << bit;
        (one.*setters[bit])(false);
        EXPECT_EQ(one.flags, 0u);
    }
    EXPECT_EQ(neutralOptionFlags, Options::LocalViewer | Options::Diffuse | Options::Specular |
                                      Options::Attenuation | Options::ScaleNormals);
}

// Differences are tried one field at a time, in the first, a middle and the last descriptor. Each
// is undone before the next one, so every inequality has a single cause. SceneStateKey depends on
// this comparison to notice a changed light setup.
TEST(ShaderBankLightSetup, EqualityComparesEveryDescriptor) {
    LightSetup a;
    LightSetup b;
    EXPECT_TRUE(a == b);
    a[3] = {LightDesc::Spot, LightDesc::Shadow, 2};
    EXPECT_FALSE(a == b);
    b[3] = {LightDesc::Spot, LightDesc::Shadow, 2};
    EXPECT_TRUE(a == b);
    b[3].depthBlur = 1;
    EXPECT_TRUE(a != b);
    b[3].depthBlur = 2;
    b[7].flags = 0x80;
    EXPECT_FALSE(a == b) << "unused flag bits still count";
    b[7].flags = 0;
    b[0].type = 9;
    EXPECT_FALSE(a == b);
}

// Records every operation the dispatch reaches.
class RecordingProvider : public UniformProvider {
public:
    // Holds one text per recorded call, in the order of arrival. Operations that this class does
    // not override leave no entry.
    std::vector<std::string> calls;

    // The code comes first here and the location second, the reverse of the indexed operations.
    // Recording them swapped keeps the location first in every text, as in "unknown 9 187".
    void unknownUniform(std::uint32_t code, std::uint32_t location) override {
        record("unknown", location, code);
    }
    void frontColor(std::uint32_t location) override { record("frontColor", location); }
    void backColor(std::uint32_t location) override { record("backColor", location); }
    void refractionTint(std::uint32_t location) override { record("refractionTint", location); }
    void modelMatrix(std::uint32_t location) override { record("modelMatrix", location); }
    void auxMap(std::uint32_t location, std::uint32_t index) override {
        record("auxMap", location, index);
    }
    // The light number arrives already worked out from the code: the light positions begin at 179,
    // so code 186 is light 186 - 179 = 7.
    void lightPosition(std::uint32_t location, std::uint32_t light) override {
        record("lightPosition", location, light);
    }
    void lightColor(std::uint32_t location, std::uint32_t light) override {
        record("lightColor", location, light);
    }
    void lightLinearAttenuation(std::uint32_t location, std::uint32_t light) override {
        record("lightLinearAttenuation", location, light);
    }
    void lightQuadraticAttenuation(std::uint32_t location, std::uint32_t light) override {
        record("lightQuadraticAttenuation", location, light);
    }
    void lightMinVariance(std::uint32_t location, std::uint32_t light) override {
        record("lightMinVariance", location, light);
    }
    void lightMinPMax(std::uint32_t location, std::uint32_t light) override {
        record("lightMinPMax", location, light);
    }
    void lightMap(std::uint32_t location, std::uint32_t light) override {
        record("lightMap", location, light);
    }
    void lightProjectorImage(std::uint32_t location, std::uint32_t light) override {
        record("lightProjectorImage", location, light);
    }

private:
    // The dispatch test compares these texts literally, so the order and the single spaces are
    // part of what it expects.
    void record(const char* operation, std::uint32_t location) {
        calls.push_back(std::string(operation) + " " + std::to_string(location));
    }
    void record(const char* operation, std::uint32_t location, std::uint32_t index) {
        calls.push_back(std::string(operation) + " " + std::to_string(location) + " " +
                        std::to_string(index));
    }
};

// Indexed operations own runs of eight consecutive codes, and the rows probe the first code of a
// run and often its last. Minimum variance runs from 67 to 74, so 74 gives index 7 and 75 already
// belongs to the next operation. From 187 on, codes are unknown and are handed over unchanged, up
// to the largest 32-bit value.
TEST(UniformProvider, DispatchesCodesToTheirOperations) {
    struct Case {
        std::uint32_t code;
        const char* call;
    };
    const Case cases[] = {
        {0, "frontColor 9"},
        {1, "backColor 9"},
        {24, "refractionTint 9"},
        {42, "modelMatrix 9"},
        {43, "auxMap 9 0"},
        {50, "auxMap 9 7"},
        {51, "lightProjectorImage 9 0"},
        {58, "lightProjectorImage 9 7"},
        {59, "lightMap 9 0"},
        {67, "lightMinVariance 9 0"},
        {74, "lightMinVariance 9 7"},
        {75, "lightMinPMax 9 0"},
        {147, "lightLinearAttenuation 9 0"},
        {155, "lightQuadraticAttenuation 9 0"},
        {162, "lightQuadraticAttenuation 9 7"},
        {171, "lightColor 9 0"},
        {179, "lightPosition 9 0"},
        {186, "lightPosition 9 7"},
        {187, "unknown 9 187"},
        {0xFFFFFFFF, "unknown 9 4294967295"},
    };
    for (const Case& c : cases) {
        RecordingProvider provider;
        // Location 9 is larger than any index in the table, so swapped location and index
        // arguments would show in the text.
        provider.setUniform(c.code, 9);
        // ASSERT leaves the test when nothing was recorded, before calls[0] would read from an
        // empty vector.
        ASSERT_EQ(provider.calls.size(), 1u) << c.code;
        EXPECT_EQ(provider.calls[0], c.call);
    }
}

TEST(UniformProvider, EveryCodeReachesExactlyOneOperation) {
    RecordingProvider recording;
    // Building the base class directly works only while none of its operations is pure virtual.
    UniformProvider quiet;
    std::size_t reached = 0;
    // 200 goes past the last known code, 186, so the 13 unknown codes are counted too.
    for (std::uint32_t code = 0; code < 200; ++code) {
        const std::size_t before = recording.calls.size();
        recording.setUniform(code, 1);
        quiet.setUniform(code, 1); // the interface's own operations do nothing
        // At most one, not exactly one: a code whose operation the recorder does not override adds
        // nothing. The total below, 4 + 8 + 64 + 13 = 89, is what catches a recorded code that
        // goes astray.
        EXPECT_LE(recording.calls.size() - before, 1u) << code;
        reached += recording.calls.size() - before;
    }
    // The recorded operations: 4 plain codes, 8 auxiliary maps, 8 lights for each of the 8
    // recorded light operations, and the 13 unknown codes 187-199.
    EXPECT_EQ(reached, 4u + 8u + 8u * 8u + 13u);
}

} // namespace

} // namespace shader_bank_types_test
