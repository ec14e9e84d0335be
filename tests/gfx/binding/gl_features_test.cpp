/*
 * Checks how a driver's strings turn into feature answers, in two layers. The first tests call the
 * parsing functions directly: the extension name table, the extension flags, the shading language
 * version and the driver quirk. The later ones pose as a driver through a `GlFeatureOverride` and
 * ask the process-wide queries, which answer from the innermost live override. The permission for
 * an sRGB frame buffer is separate process-wide state, so a scope object sets it and allows it
 * again afterwards.
 */
#include "gfx/binding/gl_features.h"

#include "tests/gfx/binding/driver_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace gl_features_test {

namespace {

using Ky::GlFeatureOverride;
using Ky::GlStrings;
using Ky::GlVersionNumber;
namespace Ext = Ky::GlExtension;

// ---- The extension name table ----

TEST(GlExtensionName, KeepsTheIndicesThatRequirementsNameFeaturesBy) {
    // Code elsewhere in these tests uses bare indices such as 207 and 443, so a name inserted in
    // the middle would shift the meaning of those after it. That is why 125, 126 and 443 stand
    // outside the sorted order.
    const std::pair<unsigned, const char*> fixed[] = {
        {0, "GL_3DFX_multisample"},           {53, "GL_ARB_framebuffer_sRGB"},
        {60, "GL_ARB_instanced_arrays"},      {63, "GL_ARB_multisample"},
        {67, "GL_ARB_pixel_buffer_object"},   {74, "GL_ARB_seamless_cube_map"},
        {82, "GL_ARB_shading_language_100"},  {100, "GL_ARB_texture_float"},
        {119, "GL_ARB_vertex_buffer_object"}, {124, "GL_ARB_window_pos"},
        {125, "GL_ARB_internalformat_query"}, {126, "GL_ARB_internalformat_query2"},
        {127, "GL_ATI_draw_buffers"},         {161, "GL_EXT_direct_state_access"},
        {167, "GL_EXT_framebuffer_blit"},     {169, "GL_EXT_framebuffer_object"},
        {170, "GL_EXT_framebuffer_sRGB"},     {218, "GL_EXT_texture_filter_anisotropic"},
        {226, "GL_EXT_texture_sRGB"},         {256, "GL_MESAX_texture_stack"},
        {340, "GL_SGIS_generate_mipmap"},     {392, "GLU_EXT_nurbs_tessellator"},
        {397, "GLX_AMD_gpu_association"},     {442, "GLX_SUN_get_transparent_index"},
        {443, "GL_ARB_texture_storage"},
    };
    for (const auto& [index, name] : fixed)
        EXPECT_STREQ(glExtensionName(index), name) << "index " << index;
}

TEST(GlExtensionName, IsEmptyPastTheEnd) {
    // The table has 444 names, so 443 is the last valid index and 444 the first past the end. The
    // result there is an empty string, not null.
    EXPECT_STREQ(glExtensionName(444), "");
    EXPECT_STREQ(glExtensionName(100000), "");
    EXPECT_STREQ(glExtensionName(~0u), "");
}

TEST(GlExtensionName, NamesAreDistinctAndSortedIgnoringCaseAndUnderscores) {
    // Builds the sort key: "GL_ARB_framebuffer_sRGB" becomes "glarbframebuffersrgb". The cast to
    // unsigned char is needed because `tolower` is undefined for negative values.
    auto key = [](const std::string& name) {
        std::string k;
        for (char c : name)
            if (c != '_')
                k += char(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    std::set<std::string> seen;
    // Starts empty, which sorts before any key, so the first name passes the order check.
    std::string previous;
    for (unsigned i = 0; i < glExtensionCount; ++i) {
        const std::string name = glExtensionName(i);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        // The appended names are still checked for being empty or duplicate above. Skipping them
        // also leaves `previous` alone, so 127 is compared with 124.
        if (i == 125 || i == 126 || i == 443)
            continue; // appended out of order
        EXPECT_LT(previous, key(name)) << "at " << i << " " << name;
        previous = key(name);
    }
}

// ---- The feature table ----

TEST(GlExtensions, MatchWholeWordsOnly) {
    const Ky::GlExtensionFlags flags =
        Ky::parseGlExtensions("GL_EXT_texture3D GL_EXT_texture_sRGB_decode GL_ARB_shadowX "
                              "gl_arb_shadow");
    EXPECT_TRUE(flags[207]);  // GL_EXT_texture3D
    EXPECT_FALSE(flags[206]); // GL_EXT_texture
    EXPECT_TRUE(flags[227]);  // GL_EXT_texture_sRGB_decode
    EXPECT_FALSE(flags[226]); // GL_EXT_texture_sRGB
    EXPECT_FALSE(flags[84]);  // GL_ARB_shadow, neither as a prefix nor in lower case
    // Four words go in and two flags come out, so the unknown third word and the lower-case fourth
    // set nothing, not even some other flag.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2);
}

TEST(GlExtensions, DuplicatesAndExtraWhiteSpaceSetOneFlag) {
    const Ky::GlExtensionFlags flags = Ky::parseGlExtensions(
        "  \tGL_ARB_multisample\n\nGL_ARB_multisample   GL_EXT_framebuffer_object \r\n");
    EXPECT_TRUE(flags[Ext::ArbMultisample]);
    EXPECT_TRUE(flags[Ext::ExtFramebufferObject]);
    // Three words, one of them repeated, set two flags; the tabs, newlines and carriage return
    // only separate words.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2);
}

TEST(GlExtensions, UnknownWordsAndMissingTextSetNothing) {
    // The second word begins with "GL_ARB_texture_storage", which is in the table, but the longer
    // word is not.
    const Ky::GlExtensionFlags unknown =
        Ky::parseGlExtensions("GL_KHR_debug GL_ARB_texture_storage_multisample");
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), true), 0);
    const Ky::GlExtensionFlags none = Ky::parseGlExtensions(nullptr);
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST(GlExtensions, EveryNameSetsItsOwnFlag) {
    std::string all;
    for (unsigned i = 0; i < glExtensionCount; ++i)
        all += std::string(glExtensionName(i)) + ' ';
    const Ky::GlExtensionFlags flags = Ky::parseGlExtensions(all.c_str());
    // As many flags as names means that no two names share a flag and none is missed.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), int(glExtensionCount));
    const Ky::GlExtensionFlags last = Ky::parseGlExtensions("GL_ARB_texture_storage");
    EXPECT_TRUE(last[443]);
    EXPECT_EQ(std::count(last.begin(), last.end(), true), 1);
}

// ---- GLSL version and driver quirk ----

TEST(GlslVersion, FollowsTheOpenGlVersion) {
    struct Case {
        GlVersionNumber gl;
        const char* text;
        bool shadingLanguage100;
        GlVersionNumber expected;
    };
    // From OpenGL 2.0 on the version comes from the text, and a null text gives zeros even when
    // the extension flag is set. Below 2.0 the flag alone decides: 1.0 with it, zeros without.
    const Case cases[] = {
        {{2, 1, 0}, "1.20", false, {1, 20, 0}},
        {{4, 5, 0}, "4.50", false, {4, 50, 0}},
        {{3, 3, 0}, "3.30 NVIDIA via Cg compiler", true, {3, 30, 0}},
        {{2, 0, 0}, "1.10.59", false, {1, 10, 0}}, // only major and minor are read
        {{2, 0, 0}, nullptr, true, {0, 0, 0}},
        {{1, 5, 0}, "1.20", true, {1, 0, 0}}, // below 2.0 the text is not consulted
        {{1, 5, 0}, "1.20", false, {0, 0, 0}},
        {{0, 0, 0}, nullptr, false, {0, 0, 0}},
    };
    // The null text is replaced in the message because streaming a null `const char*` is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(Ky::glslVersionFor(c.gl, c.text, c.shadingLanguage100), c.expected)
            << c.gl << " / " << (c.text ? c.text : "(null)");
}

TEST(GlDriverQuirk, MesaFirstThenIntel) {
    struct Case {
        const char* vendor;
        const char* version;
        int expected;
    };
    // "Mesa" is looked for in the version and gives 1; "Intel" is looked for in the vendor and
    // gives 2. The second row matches both and gives 1, which fixes the order. A null vendor gives
    // 0 even when the version names Mesa, while a null version still lets the vendor match.
    const Case cases[] = {
        {"Mesa/X.org", "4.5 (Compatibility Profile) Mesa 22.3.6", 1},
        {"Intel Open Source Technology Center", "3.0 Mesa 9.2.1", 1},
        {"Intel", "4.6.0 - Build 31.0.101.2111", 2},
        {"Tungsten Graphics, Inc (Intel)", "2.1", 2},
        {"NVIDIA Corporation", "3.3.0 NVIDIA 310.44", 0},
        {"ATI Technologies Inc.", "4.5.13399", 0},
        {"intel", "2.1 mesa", 0}, // case-sensitive
        {nullptr, "2.1 Mesa 9.0.3", 0},
        {"Intel", nullptr, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ky::glDriverQuirkFor(c.vendor, c.version), c.expected)
            << (c.vendor ? c.vendor : "(null)") << " / " << (c.version ? c.version : "(null)");
}

// ---- The process-wide queries, answered by an override ----

const char* const srgbExtensions =
    "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB GL_EXT_framebuffer_sRGB GL_EXT_framebuffer_object";

// Sets the process-wide permission for the length of a scope. The destructor sets it to true
// rather than to the value it found, so these scopes are not meant to be nested.
struct PermissionScope {
    explicit PermissionScope(bool allowed) { setSrgbFramebufferAllowed(allowed); }
    ~PermissionScope() { setSrgbFramebufferAllowed(true); }
};

TEST(GlFeatureOverride, AnswersEveryProcessWideQuery) {
    GlFeatureOverride pose(driver("3.3.0 NVIDIA 310.44", "GL_ARB_multisample GL_EXT_texture3D",
                                  "NVIDIA Corporation", "3.30 NVIDIA via Cg compiler"));
    EXPECT_EQ(glVersion(), (GlVersionNumber{3, 3, 0}));
    EXPECT_EQ(glslVersion(), (GlVersionNumber{3, 30, 0}));
    EXPECT_EQ(glDriverQuirk(), 0);
    EXPECT_TRUE(glExtensionTable()[Ext::ArbMultisample]);
    EXPECT_TRUE(hasGlExtension(207));
    EXPECT_FALSE(hasGlExtension(Ext::ExtFramebufferObject));
    // An index past the end of the name table answers false.
    EXPECT_FALSE(hasGlExtension(444));
}

TEST(GlFeatureOverride, NestsAndRestoresTheOuterOne) {
    GlFeatureOverride outer(driver("2.1 Mesa 9.0.3", ""));
    {
        GlFeatureOverride inner(driver("1.4 (2.1 Mesa 7.0.4)", ""));
        EXPECT_EQ(glVersion(), (GlVersionNumber{1, 4, 0}));
        // The queries read the override's features live, so a change made through `features()`
        // shows in the next call.
        inner.features().version = {3, 0, 0};
        EXPECT_EQ(glVersion(), (GlVersionNumber{3, 0, 0}));
    }
    // The outer override still has its own 2.1: neither the inner pose nor the edit to it reached
    // the outer features.
    EXPECT_EQ(glVersion(), (GlVersionNumber{2, 1, 0}));
}

TEST(GlFeatureOverride, PosesAsADriverWithoutVendorText) {
    GlStrings strings = driver("2.1 Mesa 9.0.3", "");
    // The version names Mesa, which would give quirk 1 with a vendor present. Clearing the flag is
    // enough to get 0, although the vendor text itself is still set.
    strings.hasVendor = false;
    GlFeatureOverride pose(strings);
    EXPECT_EQ(glDriverQuirk(), 0);
}

TEST(GlFeaturePredicates, BufferObjectsFromVersionOrArbExtension) {
    struct Case {
        const char* version;
        const char* extensions;
        bool expected;
    };
    // Version 1.5 or the ARB extension is enough on its own. The last row shows that the extension
    // counts even when the version text is empty.
    const Case cases[] = {
        {"1.4", "GL_ARB_vertex_buffer_object", true},
        {"1.4", "", false},
        {"1.5", "", true},
        {"2.0", "", true},
        {"0.9", "", false},
        {"", "GL_ARB_vertex_buffer_object", true},
    };
    for (const Case& c : cases) {
        GlFeatureOverride pose(driver(c.version, c.extensions));
        EXPECT_EQ(hasBufferObjects(), c.expected) << c.version << " " << c.extensions;
    }
}

TEST(GlFeaturePredicates, PixelBufferObjectsFromVersionOrArbExtension) {
    struct Case {
        const char* version;
        const char* extensions;
        bool expected;
    };
    // The version limit is 2.1: 2.0 needs the ARB extension, while 2.1 and 3.0 need none.
    const Case cases[] = {
        {"2.0", "", false},
        {"2.1", "", true},
        {"2.0", "GL_ARB_pixel_buffer_object", true},
        {"1.5", "GL_EXT_pixel_buffer_object", false}, // only the ARB extension counts
        {"3.0", "", true},
    };
    for (const Case& c : cases) {
        GlFeatureOverride pose(driver(c.version, c.extensions));
        EXPECT_EQ(hasPixelBufferObjects(), c.expected) << c.version << " " << c.extensions;
    }
}

TEST(GlFeaturePredicates, FramebufferObjectsOnlyFromTheExtExtension) {
    {
        // Neither a high version nor the ARB extension of similar name counts. The block ends this
        // pose before the next one begins.
        GlFeatureOverride pose(driver("4.5", "GL_ARB_framebuffer_object"));
        EXPECT_FALSE(hasFramebufferObjects());
    }
    GlFeatureOverride pose(driver("1.3", "GL_EXT_framebuffer_object"));
    EXPECT_TRUE(hasFramebufferObjects());
}

TEST(GlFeaturePredicates, SrgbFramebufferNeedsPermissionNoQuirkAndExtensions) {
    struct Case {
        const char* vendor;
        const char* version;
        const char* extensions;
        bool expected;
    };
    // `GL_EXT_texture_sRGB` is required, together with either the ARB or the EXT frame buffer
    // extension. The fourth row has both of those but not the texture extension and fails. The
    // last two rows have every extension and fail through the Mesa and Intel quirks.
    const Case cases[] = {
        {"NVIDIA Corporation", "3.3.0 NVIDIA 310.44", srgbExtensions, true},
        {"NVIDIA Corporation", "3.3.0", "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB", true},
        {"NVIDIA Corporation", "3.3.0", "GL_EXT_texture_sRGB GL_EXT_framebuffer_sRGB", true},
        {"NVIDIA Corporation", "3.3.0", "GL_ARB_framebuffer_sRGB GL_EXT_framebuffer_sRGB", false},
        {"NVIDIA Corporation", "3.3.0", "GL_EXT_texture_sRGB", false},
        {"Mesa/X.org", "3.0 Mesa 9.2.1", srgbExtensions, false},
        {"Intel", "4.0.0 - Build 10.18", srgbExtensions, false},
    };
    for (const Case& c : cases) {
        GlFeatureOverride pose(driver(c.version, c.extensions, c.vendor));
        EXPECT_EQ(hasSrgbFramebuffer(), c.expected) << c.vendor << " " << c.extensions;
    }
}

TEST(GlFeaturePredicates, ClearedPermissionDeniesTheSrgbFramebuffer) {
    GlFeatureOverride pose(driver("3.3.0 NVIDIA 310.44", srgbExtensions, "NVIDIA Corporation"));
    // Shows first that this driver qualifies, so that the false answer below can only come from
    // the permission.
    ASSERT_TRUE(hasSrgbFramebuffer());
    PermissionScope denied(false);
    EXPECT_FALSE(srgbFramebufferAllowed());
    EXPECT_FALSE(hasSrgbFramebuffer());
    // Texture output stays possible through the shader transfer.
    EXPECT_TRUE(hasSrgbTextures());
}

TEST(GlFeaturePredicates, SrgbTextures) {
    struct Case {
        const char* vendor;
        const char* version;
        const char* extensions;
        bool allowed;
        bool expected;
    };
    // `GL_EXT_texture_sRGB` must be there, plus one of two routes: a usable sRGB frame buffer, or
    // version 2.1 with `GL_EXT_framebuffer_object`. The second row fails at 2.0 and the third for
    // lack of frame buffer objects. The two 1.5 rows differ only in the permission, which closes
    // the first route while the version closes the second.
    const Case cases[] = {
        // Mesa: no sRGB frame buffer, but 2.1 with frame buffer objects.
        {"Mesa", "3.0 Mesa 9.2.1", srgbExtensions, true, true},
        {"Mesa", "2.0 Mesa 9.2.1", srgbExtensions, true, false},
        {"Mesa", "3.0 Mesa 9.2.1", "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB", true, false},
        // An sRGB frame buffer alone suffices, even below 2.1.
        {"Other", "1.5", "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB", true, true},
        {"Other", "1.5", "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB", false, false},
        // Never without GL_EXT_texture_sRGB.
        {"Other", "4.5", "GL_EXT_framebuffer_object GL_ARB_framebuffer_sRGB", true, false},
    };
    for (const Case& c : cases) {
        GlFeatureOverride pose(driver(c.version, c.extensions, c.vendor));
        // Declared inside the loop, so the permission is allowed again before the next case.
        PermissionScope permission(c.allowed);
        EXPECT_EQ(hasSrgbTextures(), c.expected)
            << c.version << " " << c.extensions << " allowed " << c.allowed;
    }
}

TEST(GlFeaturePredicates, GlslFromOverrideBelowTwoUsesTheExtension) {
    // The pose also carries the default shading language text "1.20", but below 2.0 it is not
    // read, and the extension gives 1.0.
    GlFeatureOverride pose(driver("1.5", "GL_ARB_shading_language_100"));
    EXPECT_EQ(glslVersion(), (GlVersionNumber{1, 0, 0}));
}

} // namespace

} // namespace gl_features_test
