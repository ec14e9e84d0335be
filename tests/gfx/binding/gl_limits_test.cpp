/*
 * Runs Ky::readGlLimits against made-up driver answers and checks the limits it returns, then
 * checks how the process-wide limits are swapped and overwritten. A reading test first poses a
 * version and extension list with GlFeatureOverride, which has to stay alive during the read
 * because it decides which names are asked. A FakeDriver then supplies the numbers and logs the
 * queries, so a test can check both the values and the questions. The last test skips the reader
 * and works on state shared by the whole process, which it has to put back.
 */
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"

#include "tests/gfx/binding/driver_strings.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace gl_limits_test {

namespace {

using Ky::GlFeatureOverride;
using Ky::GlLimits;

// A driver's answers to glGetIntegerv and glGetFloatv; names it does not answer give 0. Records
// every name asked, in order.
struct FakeDriver {
    std::map<GLenum, GLint> integers;
    std::map<GLenum, GLfloat> floats;
    // Both callbacks append here, so integer and float queries form one sequence. Nothing clears
    // it: a second read on the same object adds to the first one's names.
    std::vector<GLenum> asked;

    // sampleCount is the value the result keeps when the driver's own sample count is not taken.
    GlLimits read(std::int32_t sampleCount = 0) {
        return Ky::readGlLimits(
            [this](GLenum name) {
                asked.push_back(name);
                auto found = integers.find(name);
                return found == integers.end() ? 0 : found->second;
            },
            [this](GLenum name) {
                asked.push_back(name);
                auto found = floats.find(name);
                return found == floats.end() ? 0.0f : found->second;
            },
            sampleCount);
    }
};

TEST(GlLimits, TextureUnitsAreTheLargerQueryCappedAtEight) {
    struct Case {
        GLint coordinateSets;
        GLint combinedImageUnits; // 0: not answered
        unsigned expected;
    };
    // With {4, 16} the larger, 16, is capped to 8; with {2, 0} the unanswered query counts as 0
    // and 2 stands. The last row gives 8 rather than 4, as an unsigned comparison does: -1 becomes
    // 4294967295, the larger value, and is then capped.
    const Case cases[] = {{16, 32, 8}, {4, 16, 8}, {2, 0, 2}, {8, 8, 8}, {0, 0, 0}, {-1, 4, 8}};
    // Posed before the loop, where the local FakeDriver named driver hides the helper called here.
    GlFeatureOverride pose(driver("2.1", ""));
    for (const Case& c : cases) {
        // A new driver for each case, or the {2, 0} row would still find the 16 combined units set
        // by the row before it.
        FakeDriver driver;
        driver.integers[GL_MAX_TEXTURE_COORDS] = c.coordinateSets;
        if (c.combinedImageUnits != 0)
            driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = c.combinedImageUnits;
        EXPECT_EQ(driver.read().textureUnitCount, c.expected)
            << c.coordinateSets << " / " << c.combinedImageUnits;
    }
}

TEST(GlLimits, LightsAndAttributesAreCapped) {
    struct Case {
        GLint reported;
        unsigned lights;
        unsigned attributes;
    };
    // One reported number answers both queries, which shows their different caps: 64 gives 8
    // lights but 32 attributes, while 16 gives 8 and 16.
    const Case cases[] = {{8, 8, 8}, {16, 8, 16}, {64, 8, 32}, {32, 8, 32}, {2, 2, 2}};
    GlFeatureOverride pose(driver("2.0", ""));
    for (const Case& c : cases) {
        FakeDriver driver;
        driver.integers[GL_MAX_LIGHTS] = c.reported;
        driver.integers[GL_MAX_VERTEX_ATTRIBS] = c.reported;
        const GlLimits limits = driver.read();
        EXPECT_EQ(limits.lightCount, c.lights) << c.reported;
        EXPECT_EQ(limits.vertexAttribCount, c.attributes) << c.reported;
    }
}

// Answers every name whatever the pose, so a zero limit under an old version means the reader did
// not ask. Neighbouring limits differ slightly, such as 4096 and 4095 or 32 and 33, so that
// swapped fields show up.
FakeDriver fullDriver() {
    FakeDriver driver;
    driver.integers = {
        {GL_STENCIL_BITS, 8},
        {GL_MAX_TEXTURE_COORDS, 8},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 192},
        {GL_MAX_VERTEX_ATTRIBS, 16},
        {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 32},
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 4096},
        {GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, 4095},
        {GL_MAX_VARYING_FLOATS, 128},
        {GL_MAX_COLOR_ATTACHMENTS_EXT, 8},
        {GL_SAMPLE_BUFFERS, 1},
        {GL_SAMPLES, 4},
        {GL_MAX_LIGHTS, 8},
        {GL_MAX_PROJECTION_STACK_DEPTH, 32},
        {GL_MAX_MODELVIEW_STACK_DEPTH, 33},
        {GL_MAX_TEXTURE_STACK_DEPTH, 10},
        {GL_MAX_TEXTURE_SIZE, 8192},
        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096},
        {GL_MAX_RENDERBUFFER_SIZE_EXT, 2048},
        {GL_MAX_3D_TEXTURE_SIZE, 1024},
    };
    // The one limit read through the float callback; placed among the integers it would read as 0.
    driver.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16.0f;
    return driver;
}

TEST(GlLimits, FullContextReadsEveryLimitInOrder) {
    GlFeatureOverride pose(driver("4.5", "GL_EXT_framebuffer_object GL_ARB_multisample "
                                          "GL_EXT_texture_filter_anisotropic"));
    FakeDriver driver = fullDriver();
    const GlLimits limits = driver.read();
    EXPECT_EQ(limits.stencilBits, 8u);
    EXPECT_EQ(limits.textureUnitCount, 8u);
    EXPECT_EQ(limits.vertexAttribCount, 16u);
    EXPECT_EQ(limits.maxVertexTextureImageUnits, 32u);
    EXPECT_EQ(limits.maxVertexUniformComponents, 4096u);
    EXPECT_EQ(limits.maxFragmentUniformComponents, 4095u);
    EXPECT_EQ(limits.maxVaryingFloats, 128u);
    EXPECT_EQ(limits.maxColorAttachments, 8u);
    EXPECT_EQ(limits.maxAnisotropy, 16.0f);
    EXPECT_EQ(limits.sampleCount, 4);
    EXPECT_EQ(limits.lightCount, 8u);
    EXPECT_EQ(limits.maxProjectionStackDepth, 32u);
    EXPECT_EQ(limits.maxModelviewStackDepth, 33u);
    EXPECT_EQ(limits.maxTextureStackDepth, 10u);
    EXPECT_EQ(limits.maxTextureSize, 8192u);
    EXPECT_EQ(limits.maxCubeMapTextureSize, 4096u);
    EXPECT_EQ(limits.maxRenderbufferSize, 2048u);
    EXPECT_EQ(limits.maxTexture3dSize, 1024u);
    // The whole sequence is compared, so an extra, missing, repeated or moved query fails the
    // test. The float query sits among the integer ones.
    const std::vector<GLenum> order = {
        GL_STENCIL_BITS,
        GL_MAX_TEXTURE_COORDS,
        GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
        GL_MAX_VERTEX_ATTRIBS,
        GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
        GL_MAX_VERTEX_UNIFORM_COMPONENTS,
        GL_MAX_FRAGMENT_UNIFORM_COMPONENTS,
        GL_MAX_VARYING_FLOATS,
        GL_MAX_COLOR_ATTACHMENTS_EXT,
        GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT,
        GL_SAMPLE_BUFFERS,
        GL_SAMPLES,
        GL_MAX_LIGHTS,
        GL_MAX_PROJECTION_STACK_DEPTH,
        GL_MAX_MODELVIEW_STACK_DEPTH,
        GL_MAX_TEXTURE_STACK_DEPTH,
        GL_MAX_TEXTURE_SIZE,
        GL_MAX_CUBE_MAP_TEXTURE_SIZE,
        GL_MAX_RENDERBUFFER_SIZE_EXT,
        GL_MAX_3D_TEXTURE_SIZE,
    };
    EXPECT_EQ(driver.asked, order);
}

TEST(GlLimits, OldContextAsksOnlyWhatItHas) {
    GlFeatureOverride pose(driver("1.3", ""));
    FakeDriver driver = fullDriver();
    // The driver would answer 4 samples, so getting 6 back shows that the argument was kept.
    const GlLimits limits = driver.read(6);
    EXPECT_EQ(limits.vertexAttribCount, 0u);
    EXPECT_EQ(limits.maxVertexTextureImageUnits, 0u);
    EXPECT_EQ(limits.maxVaryingFloats, 0u);
    EXPECT_EQ(limits.maxColorAttachments, 0u);
    // Unlike the other limits not asked for, this one falls back to 1, the ratio that means no
    // anisotropic filtering.
    EXPECT_EQ(limits.maxAnisotropy, 1.0f);
    EXPECT_EQ(limits.sampleCount, 6); // kept without GL_ARB_multisample
    EXPECT_EQ(limits.maxRenderbufferSize, 0u);
    const std::vector<GLenum> order = {
        GL_STENCIL_BITS,
        GL_MAX_TEXTURE_COORDS,
        GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
        GL_MAX_LIGHTS,
        GL_MAX_PROJECTION_STACK_DEPTH,
        GL_MAX_MODELVIEW_STACK_DEPTH,
        GL_MAX_TEXTURE_STACK_DEPTH,
        GL_MAX_TEXTURE_SIZE,
        GL_MAX_CUBE_MAP_TEXTURE_SIZE,
        GL_MAX_3D_TEXTURE_SIZE,
    };
    EXPECT_EQ(driver.asked, order);
}

TEST(GlLimits, SampleCountOnlyFromAMultisampledFrameBuffer) {
    GlFeatureOverride pose(driver("2.1", "GL_ARB_multisample"));
    FakeDriver driver = fullDriver();
    // GL_SAMPLES stays 4 for both reads; only this answer decides between the argument 3 and the
    // driver's 4.
    driver.integers[GL_SAMPLE_BUFFERS] = 0;
    EXPECT_EQ(driver.read(3).sampleCount, 3);
    driver.integers[GL_SAMPLE_BUFFERS] = 1;
    EXPECT_EQ(driver.read(3).sampleCount, 4);
}

TEST(GlLimits, ExchangeAndStoreWriteTheProcessWideLimits) {
    // Starting from the reference limits gives the untouched fields known values, such as the 16
    // attributes checked below.
    GlLimits limits = Ky::referenceDriverLimits();
    limits.textureUnitCount = 3;
    limits.lightCount = 5;
    limits.sampleCount = 2;
    // The exchange overwrites its argument, so it gets a copy and limits stays available for the
    // later store.
    GlLimits previous = limits;
    Ky::exchangeGlLimits(previous); // ours in force; previous holds the program's
    EXPECT_EQ(Ky::glLimits().textureUnitCount, 3u);
    EXPECT_EQ(Ky::glLimits().vertexAttribCount, 16u);
    EXPECT_EQ(Ky::glLimits().lightCount, 5u);
    EXPECT_EQ(Ky::glLimits().sampleCount, 2);
    EXPECT_EQ(Ky::glLimits().maxAnisotropy, 16.0f);
    // A negative count is kept as given, not clamped.
    setGlSampleCount(-1);
    EXPECT_EQ(Ky::glLimits().sampleCount, -1);

    limits.lightCount = 6;
    // Storing replaces the whole set: the sample count returns from -1 to the 2 held in limits.
    Ky::storeGlLimits(limits);
    EXPECT_EQ(Ky::glLimits().lightCount, 6u);
    EXPECT_EQ(Ky::glLimits().sampleCount, 2);

    // Later tests in this process would otherwise run with these limits. The checks above are
    // EXPECTs, which do not leave the test on failure, so this line is still reached.
    Ky::exchangeGlLimits(previous); // the program's back; previous takes ours
    EXPECT_EQ(previous.lightCount, 6u);
    EXPECT_EQ(previous.textureUnitCount, 3u);
}

} // namespace

} // namespace gl_limits_test
