/*
 * Checks the block of #define lines generated from shader options and a light setup. Feature lines
 * come first, then the list of used lights, the lists by kind and the aggregates built from those
 * kinds, with depth-blur lines directly after the shadow aggregate. Most tests compare the whole
 * text, so the order of lines and of lights within a line counts as much as their presence. The
 * classification test calls lightKindOf() directly, to tie each combination of flags to a single
 * list without the aggregates in the way.
 */
#include "effect/shader/light_lists.h"
#include "effect/shader/prologue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

namespace prologue_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

// Without a second argument all light slots keep their defaults, which leaves only the feature
// lines.
std::string prologueOf(const Options& options, const LightSetup& lights = LightSetup()) {
    std::ostringstream out;
    writePrologue(out, options, lights);
    return out.str();
}

// The lines, each ended by a newline.
std::string lines(std::initializer_list<const char*> texts) {
    std::string joined;
    // The newline after the last line matters too, since results are compared as whole strings. An
    // empty list gives an empty string.
    for (const char* text : texts)
        joined += std::string(text) + '\n';
    return joined;
}

TEST(Prologue, WorkedExample) {
    Options options(Phong, Options::Diffuse | Options::Specular | Options::Texture);
    LightSetup lights;
    // Light 0 goes from its kind list into the shadow, directional and orthographic aggregates,
    // and its depth blur of 1 becomes depthShade1. Light 1 has no Shadow flag, so it appears in
    // the specular and point lists but gets no depth-blur line.
    lights[0] = {LightDesc::Directional, LightDesc::Shadow, 1};
    lights[1] = {LightDesc::Point, LightDesc::SpecularLight, 0};
    EXPECT_EQ(prologueOf(options, lights), lines({
                                               "#define SB_TEXTURE 2",
                                               "#define SB_DIFFUSE",
                                               "#define SB_SPECULAR",
                                               "#define SB_LIGHTS SB_LIGHT(l0) SB_LIGHT(l1)",
                                               "#define SB_SHADOW_DIR_LIGHTS SB_LIGHT(l0)",
                                               "#define SB_SPEC_POINT_LIGHTS SB_LIGHT(l1)",
                                               "#define SB_PLAIN_SPEC_LIGHTS SB_LIGHT(l1)",
                                               "#define SB_SHADOW_LIGHTS SB_LIGHT(l0)",
                                               "#define SB_LTl0_DEPTH_BLUR depthShade1",
                                               "#define SB_SPEC_LIGHTS SB_LIGHT(l1)",
                                               "#define SB_DIR_LIGHTS SB_LIGHT(l0)",
                                               "#define SB_POINT_LIGHTS SB_LIGHT(l1)",
                                               "#define SB_ORTHO_SHADOW_LIGHTS SB_LIGHT(l0)",
                                           }));
}

// The feature lines: order, precedence and the short prologue of the shadow models. No lights.
TEST(Prologue, FeatureLines) {
    using O = Options;
    struct Case {
        std::int32_t model;
        std::uint32_t flags;
        // An 8-bit value that has to come out as a decimal number: streamed as it is, a
        // std::uint8_t would be written as a single character instead of 2 or 200.
        std::uint8_t bones;
        std::string expected;
    };
    // With neither Diffuse nor Specular set, a lit model still gets SB_DIFFUSE. Some flags depend
    // on others: FakeFresnel needs a reflection or refraction, and Parallax needs Texture. Others
    // exclude each other, the first winning: cube, sphere, plane for reflections; tangent, normal,
    // bump for maps; Normalize before ScaleNormals. The case with all flags set shows these
    // choices together with the order of the lines. The shadow models keep only bones, alpha test,
    // per-vertex matrix and texture, so TwoSided with Diffuse gives an empty prologue.
    const Case cases[] = {
        {Gouraud, 0, 0, lines({"#define SB_DIFFUSE"})},
        {Gouraud, O::Specular, 0, lines({"#define SB_SPECULAR"})},
        {Phong, O::FakeFresnel, 0, lines({"#define SB_DIFFUSE"})},
        {Phong, O::FakeFresnel | O::RefractionCube, 0,
         lines({"#define SB_REFRACTION_CUBE", "#define SB_FAKE_FRESNEL", "#define SB_DIFFUSE"})},
        {Phong, O::ReflectionCube | O::ReflectionPlane | O::ReflectionSphere, 0,
         lines({"#define SB_REFLECTION_CUBE", "#define SB_DIFFUSE"})},
        {Phong, O::ReflectionSphere | O::ReflectionPlane, 0,
         lines({"#define SB_REFLECTION_SPHERE", "#define SB_DIFFUSE"})},
        {Phong, O::ReflectionPlane | O::FakeFresnel, 0,
         lines({"#define SB_REFLECTION_PLANE", "#define SB_FAKE_FRESNEL", "#define SB_DIFFUSE"})},
        {Phong, O::Parallax, 0, lines({"#define SB_DIFFUSE"})},
        {Phong, O::Parallax | O::Texture, 0,
         lines({"#define SB_TEXTURE 2", "#define SB_PARALLAX", "#define SB_DIFFUSE"})},
        {ColorMap, O::Normalize | O::ScaleNormals, 0,
         lines({"#define SB_NORMALIZE", "#define SB_DIFFUSE"})},
        {ColorMap, O::ScaleNormals, 0, lines({"#define SB_SCALE_NORMALS", "#define SB_DIFFUSE"})},
        {Phong, O::TangentMap | O::NormalMap | O::BumpMap, 0,
         lines({"#define SB_DIFFUSE", "#define SB_TANGENT_MAP"})},
        {Phong, O::NormalMap | O::BumpMap, 0,
         lines({"#define SB_DIFFUSE", "#define SB_NORMAL_MAP"})},
        {Phong, O::BumpMap, 0, lines({"#define SB_DIFFUSE", "#define SB_BUMP_MAP"})},
        {ColorMap, 0xffffffffu, 2,
         lines({"#define SB_BONES 2",
                "#define SB_ALPHA_TEST",
                "#define SB_PER_VERTEX_MATRIX",
                "#define SB_NORMALIZE",
                "#define SB_TWO_SIDED",
                "#define SB_EMISSION",
                "#define SB_LOCAL_VIEWER",
                "#define SB_REFLECTION_CUBE",
                "#define SB_REFRACTION_CUBE",
                "#define SB_FAKE_FRESNEL",
                "#define SB_HDR",
                "#define SB_TEXTURE 2",
                "#define SB_PARALLAX",
                "#define SB_AMBIENT_MAP",
                "#define SB_ALL_LIGHT_MAP",
                "#define SB_FOG",
                "#define SB_VERTEX_SHADOW_DIVIDE",
                "#define SB_ATTENUATION",
                "#define SB_DIFFUSE",
                "#define SB_SPECULAR",
                "#define SB_TANGENT_MAP"})},
        {Depth, O::Texture | O::AlphaTest, 0,
         lines({"#define SB_ALPHA_TEST", "#define SB_TEXTURE 2"})},
        {PerspectiveVariance, 0xffffffffu & ~O::Texture, 200,
         lines({"#define SB_BONES 200", "#define SB_ALPHA_TEST", "#define SB_PER_VERTEX_MATRIX"})},
        {OrthographicVariance, O::TwoSided | O::Diffuse, 0, ""},
    };
    for (const Case& c : cases) {
        // The model is streamed before std::hex and so stays decimal; the flags after it are in
        // hex.
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << " flags 0x" << std::hex << c.flags);
        Options options(c.model, c.flags);
        options.setBones(c.bones);
        EXPECT_EQ(prologueOf(options), c.expected);
    }
}

TEST(Prologue, ShadowModelsWriteNoLights) {
    LightSetup lights;
    // This light would give shadow and depth-blur lines under a lit model, so its absence from the
    // text is due to the model alone.
    lights[0] = {LightDesc::Directional, LightDesc::Shadow, 1};
    lights[5] = {LightDesc::Spot, 0, 0};
    for (const std::int32_t model : {Depth, PerspectiveVariance, OrthographicVariance}) {
        SCOPED_TRACE(model);
        Options options(model, Options::Texture | Options::AlphaTest);
        EXPECT_EQ(prologueOf(options, lights),
                  lines({"#define SB_ALPHA_TEST", "#define SB_TEXTURE 2"}));
    }
}

// One light in slot 2 (light-mapped or not) under the options' SPECULAR and ALL_LIGHT_MAP: the
// kind list it enters, or none.
TEST(LightLists, EveryRuleOfTheClassification) {
    // The | of two 8-bit values is an int, which braces accept for the 8-bit lightFlags only
    // because these are constants and the result fits. Plain variables here would make the rows
    // below narrowing conversions.
    constexpr std::uint8_t shadow = LightDesc::Shadow;
    constexpr std::uint8_t variance = LightDesc::Variance;
    constexpr std::uint8_t projector = LightDesc::Projector;
    constexpr std::uint8_t specular = LightDesc::SpecularLight;
    constexpr std::uint32_t specularOn = Options::Specular;
    constexpr std::uint32_t allMapped = Options::AllLightMap;
    constexpr std::int32_t dir = LightDesc::Directional;
    constexpr std::int32_t point = LightDesc::Point;
    constexpr std::int32_t spot = LightDesc::Spot;
    struct Case {
        std::int32_t type;
        // For an unmapped light Variance wins over Shadow, so both together give
        // SB_VARIANCE_DIR_LIGHTS. A mapped directional light goes by Shadow instead, and Variance
        // does not count. The bits of 0xf0 change nothing.
        std::uint8_t lightFlags;
        // Under AllLightMap a mapped light is either specular or in no list, and its own
        // SpecularLight flag is not needed: a point light with Shadow alone lands in
        // SB_SPEC_POINT_LIGHTS. Without AllLightMap it enters one of the SB_MAP_ lists, even if it
        // is flagged specular.
        bool mapped;
        // Specular decides whether an unmapped light flagged SpecularLight has a list at all;
        // without it the light is dropped and not treated as a plain one. AllLightMap makes no
        // difference to an unmapped light.
        std::uint32_t optionFlags;
        const char* list; // null: none
    };
    // Point lights follow rules of their own. Shadow without a projector gives
    // SB_PLAIN_POINT_LIGHTS, and a projector needs Shadow or Variance beside it, or the light
    // enters no list. Once a point light counts as specular its projector is ignored, and only
    // Variance separates it from SB_SPEC_POINT_LIGHTS. Directional and spot lights have separate
    // shadow lists, mapped or not. Types other than the three, such as 4, -1 and None, enter no
    // list.
    const Case cases[] = {
        {dir, specular | shadow, true, allMapped | specularOn, "SB_SPEC_DIR_LIGHTS"},
        {dir, specular | shadow, true, allMapped, nullptr},
        {dir, shadow | variance | specular, true, specularOn, "SB_MAP_SHADOW_DIR_LIGHTS"},
        {dir, variance | specular, true, specularOn, "SB_MAP_DIR_LIGHTS"},
        {dir, specular | shadow, false, 0, nullptr},
        {dir, specular | variance | shadow, false, specularOn, "SB_SPEC_VARIANCE_DIR_LIGHTS"},
        {dir, specular | shadow, false, specularOn, "SB_SPEC_SHADOW_DIR_LIGHTS"},
        {dir, specular | projector, false, specularOn | allMapped, "SB_SPEC_DIR_LIGHTS"},
        {dir, variance | shadow, false, 0, "SB_VARIANCE_DIR_LIGHTS"},
        {dir, shadow, false, 0, "SB_SHADOW_DIR_LIGHTS"},
        {dir, projector | 0xf0, false, 0, "SB_PLAIN_DIR_LIGHTS"},
        {point, shadow, true, allMapped | specularOn, "SB_SPEC_POINT_LIGHTS"},
        {point, shadow, true, allMapped, nullptr},
        {point, specular | variance | projector | shadow, true, specularOn, "SB_MAP_POINT_LIGHTS"},
        {point, specular | projector, false, 0, nullptr},
        {point, specular | variance, false, specularOn, "SB_SPEC_VARIANCE_POINT_LIGHTS"},
        {point, specular | shadow | projector, false, specularOn, "SB_SPEC_POINT_LIGHTS"},
        {point, projector | variance | shadow, false, 0, "SB_VARIANCE_PROJECTOR_POINT_LIGHTS"},
        {point, projector | shadow, false, 0, "SB_SHADOW_PROJECTOR_POINT_LIGHTS"},
        {point, projector, false, 0, nullptr},
        {point, variance | shadow, false, 0, "SB_VARIANCE_POINT_LIGHTS"},
        {point, shadow, false, 0, "SB_PLAIN_POINT_LIGHTS"},
        {point, 0, false, allMapped, "SB_PLAIN_POINT_LIGHTS"},
        {spot, 0, true, allMapped | specularOn, "SB_SPEC_SPOT_LIGHTS"},
        {spot, specular, true, allMapped, nullptr},
        {spot, shadow | specular, true, specularOn, "SB_MAP_SHADOW_SPOT_LIGHTS"},
        {spot, variance, true, 0, "SB_MAP_SPOT_LIGHTS"},
        {spot, specular, false, 0, nullptr},
        {spot, specular | variance, false, specularOn, "SB_SPEC_VARIANCE_SPOT_LIGHTS"},
        {spot, specular | shadow, false, specularOn, "SB_SPEC_SHADOW_SPOT_LIGHTS"},
        {spot, specular, false, specularOn, "SB_SPEC_SPOT_LIGHTS"},
        {spot, variance | shadow, false, 0, "SB_VARIANCE_SPOT_LIGHTS"},
        {spot, shadow, false, 0, "SB_SHADOW_SPOT_LIGHTS"},
        {spot, 0, false, 0, "SB_PLAIN_SPOT_LIGHTS"},
        {4, shadow, false, specularOn, nullptr},
        {-1, 0, false, 0, nullptr},
        {LightDesc::None, 0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The cast makes the 8-bit flags print as a number and not as a character.
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " light flags " << int(c.lightFlags)
                     << (c.mapped ? " mapped" : "") << " options 0x" << std::hex << c.optionFlags);
        Options options(Phong, c.optionFlags);
        // Set for unmapped cases as well, in the same slot that receives the light, since the mask
        // belongs to the options and not to the light.
        options.setLightMapped(2, c.mapped);
        LightSetup lights;
        lights[2] = {c.type, c.lightFlags, 0};
        const LightKind kind = lightKindOf(options, lights, 2);
        // noLightKind is tested first, so that it is not used as an index into the names. Both
        // sides turn "no list" into the same word, which lets one string comparison cover both
        // outcomes.
        EXPECT_STREQ(kind == noLightKind ? "none" : lightKindNames[kind],
                     c.list != nullptr ? c.list : "none");
    }
}

TEST(LightLists, ALightInNoListIsStillNamed) {
    Options options(Phong, Options::Diffuse);
    LightSetup lights;
    // A projector without Shadow or Variance has no point list, and the spot light below is
    // specular while the options lack Specular. Both slots still count as used, so SB_LIGHTS names
    // them, but no kind list or aggregate does.
    lights[3] = {LightDesc::Point, LightDesc::Projector, 0};
    lights[6] = {LightDesc::Spot, LightDesc::SpecularLight, 0};
    EXPECT_EQ(prologueOf(options, lights),
              lines({"#define SB_DIFFUSE", "#define SB_LIGHTS SB_LIGHT(l3) SB_LIGHT(l6)"}));
}

TEST(LightLists, AllLightMapTakesAMappedShadowedSpotAsSpecular) {
    Options options(Phong, Options::Diffuse | Options::Specular | Options::AllLightMap);
    options.setLightMapped(4, true);
    LightSetup lights;
    // The Shadow flag and the depth blur of 2 leave no trace: being mapped under AllLightMap puts
    // the light in SB_SPEC_SPOT_LIGHTS, which feeds neither SB_SHADOW_LIGHTS nor the depth-blur
    // lines.
    lights[4] = {LightDesc::Spot, LightDesc::Shadow, 2};
    EXPECT_EQ(
        prologueOf(options, lights),
        lines({"#define SB_ALL_LIGHT_MAP", "#define SB_DIFFUSE", "#define SB_SPECULAR",
               "#define SB_LIGHTS SB_LIGHT(l4)", "#define SB_SPEC_SPOT_LIGHTS SB_LIGHT(l4)",
               "#define SB_PLAIN_SPEC_LIGHTS SB_LIGHT(l4)", "#define SB_SPEC_LIGHTS SB_LIGHT(l4)",
               "#define SB_SPOT_LIGHTS SB_LIGHT(l4)"}));
}

// Aggregates keep their components' order (so they need not be sorted), and the depth-blur lines
// follow SB_SHADOW_LIGHTS in the same order.
LightSetup mixedLights() {
    // The slots are out of step with the order of the kinds on purpose of the comparison: slot 5
    // precedes slot 0 in SB_SHADOW_LIGHTS because directional shadow lights come before spot ones.
    // Sorting by slot would give a different text.
    LightSetup lights;
    lights[0] = {LightDesc::Spot, LightDesc::Shadow, 2};
    lights[1] = {LightDesc::Directional, LightDesc::SpecularLight | LightDesc::Variance, 0};
    lights[2] = {LightDesc::Point, LightDesc::Projector | LightDesc::Variance, 0};
    lights[3] = {LightDesc::Directional, LightDesc::SpecularLight | LightDesc::Shadow, 4};
    // Mapped only if the caller also calls setLightMapped(4, true) on its options. Shadow then has
    // no effect, as a mapped point light has a single list.
    lights[4] = {LightDesc::Point, LightDesc::Shadow, 0}; // light-mapped
    lights[5] = {LightDesc::Directional, LightDesc::Shadow, 3};
    // An unknown type counts as a used slot, so it is named in SB_LIGHTS and nowhere else.
    lights[6] = {9, 0, 0};
    return lights;
}

TEST(LightLists, AggregatesOfAMixedSetup) {
    Options options(Gouraud, Options::Diffuse | Options::Specular);
    options.setLightMapped(4, true);
    // The aggregates do not share one order of kinds. SB_DIR_LIGHTS takes the specular shadow
    // light 3 before the specular variance light 1, while SB_ORTHO_SHADOW_LIGHTS takes 1 before 3.
    // The depth-blur lines run 5, 0, 3 like the shadow aggregate, giving depthShade3, depthShade2
    // and depthShade4. Light 4 is in no shadow aggregate despite its flag.
    EXPECT_EQ(
        prologueOf(options, mixedLights()),
        lines({
            "#define SB_DIFFUSE",
            "#define SB_SPECULAR",
            "#define SB_LIGHTS SB_LIGHT(l0) SB_LIGHT(l1) SB_LIGHT(l2) SB_LIGHT(l3) SB_LIGHT(l4) "
            "SB_LIGHT(l5) SB_LIGHT(l6)",
            "#define SB_SHADOW_DIR_LIGHTS SB_LIGHT(l5)",
            "#define SB_SHADOW_SPOT_LIGHTS SB_LIGHT(l0)",
            "#define SB_VARIANCE_PROJECTOR_POINT_LIGHTS SB_LIGHT(l2)",
            "#define SB_MAP_POINT_LIGHTS SB_LIGHT(l4)",
            "#define SB_SPEC_SHADOW_DIR_LIGHTS SB_LIGHT(l3)",
            "#define SB_SPEC_VARIANCE_DIR_LIGHTS SB_LIGHT(l1)",
            "#define SB_PLAIN_MAP_LIGHTS SB_LIGHT(l4)",
            "#define SB_SHADOW_LIGHTS SB_LIGHT(l5) SB_LIGHT(l0) SB_LIGHT(l3)",
            "#define SB_LTl5_DEPTH_BLUR depthShade3",
            "#define SB_LTl0_DEPTH_BLUR depthShade2",
            "#define SB_LTl3_DEPTH_BLUR depthShade4",
            "#define SB_VARIANCE_LIGHTS SB_LIGHT(l2) SB_LIGHT(l1)",
            "#define SB_PROJECTOR_LIGHTS SB_LIGHT(l2)",
            "#define SB_MAP_LIGHTS SB_LIGHT(l4)",
            "#define SB_SPEC_LIGHTS SB_LIGHT(l3) SB_LIGHT(l1)",
            "#define SB_DIR_LIGHTS SB_LIGHT(l5) SB_LIGHT(l3) SB_LIGHT(l1)",
            "#define SB_POINT_LIGHTS SB_LIGHT(l2) SB_LIGHT(l4)",
            "#define SB_SPOT_LIGHTS SB_LIGHT(l0)",
            "#define SB_ORTHO_SHADOW_LIGHTS SB_LIGHT(l5) SB_LIGHT(l1) SB_LIGHT(l3)",
            "#define SB_PERSPEX_SHADOW_LIGHTS SB_LIGHT(l2) SB_LIGHT(l0)",
        }));
}

// Without SPECULAR the specular lights drop out, and the direction aggregates lose their
// specular-only components (the light-mapped point light among them).
TEST(LightLists, DirectionAggregatesWithoutSpecular) {
    Options options(Gouraud, Options::Diffuse);
    options.setLightMapped(4, true);
    const std::string text = prologueOf(options, mixedLights());
    // The newline in the searched text proves that the list ends there: with Specular set, lights
    // 3 and 1 would follow light 5.
    EXPECT_NE(text.find("#define SB_DIR_LIGHTS SB_LIGHT(l5)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#define SB_POINT_LIGHTS SB_LIGHT(l2)\n"), std::string::npos) << text;
    // Light 4 is still a mapped light here, although SB_POINT_LIGHTS above no longer holds it.
    EXPECT_NE(text.find("#define SB_MAP_LIGHTS SB_LIGHT(l4)\n"), std::string::npos) << text;
    // This prefix covers SB_SPECULAR as well as the lists whose names start with SB_SPEC_.
    EXPECT_EQ(text.find("SB_SPEC"), std::string::npos) << text;
    // Light 3 has left the list, and the first depth-blur line must follow directly, beginning
    // with light 5.
    EXPECT_NE(text.find("#define SB_SHADOW_LIGHTS SB_LIGHT(l5) SB_LIGHT(l0)\n#define SB_LTl5"),
              std::string::npos)
        << text;
}

TEST(LightLists, EmptyListsWriteNothing) {
    std::ostringstream out;
    // A define with an empty value would still count as defined for #ifdef, so an empty list has
    // to leave out the whole line. The prologue without lights then lacks even SB_LIGHTS.
    writeLightListDefine(out, LightIndexList(), "SB_X");
    writeDepthBlurDefines(out, LightIndexList(), LightSetup());
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(prologueOf(Options(Phong, Options::Diffuse)), lines({"#define SB_DIFFUSE"}));
}

} // namespace

} // namespace prologue_test
