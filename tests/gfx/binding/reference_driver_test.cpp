#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"
#include "tests/gfx/gl_limits_test_support.h"

#include <gtest/gtest.h>

namespace reference_driver_test {

namespace {

using KyTest::expectSameLimits;

using Ky::GlVersionNumber;
namespace Ext = Ky::GlExtension;

// These tests make no context: every answer comes from the pose.
TEST(ReferenceDriverPose, AnswersAsTheReferenceDriverWithoutAContext) {
    Ky::ReferenceDriverPose pose;
    EXPECT_EQ(glVersion(), (GlVersionNumber{4, 5, 0}));
    EXPECT_EQ(glslVersion(), (GlVersionNumber{4, 50, 0}));
    EXPECT_TRUE(glVersion().atLeast(2, 1));
    EXPECT_EQ(glDriverQuirk(), 1); // Mesa
    EXPECT_TRUE(hasBufferObjects());
    EXPECT_TRUE(hasPixelBufferObjects());
    EXPECT_TRUE(hasFramebufferObjects());
    EXPECT_TRUE(hasSrgbTextures());
    EXPECT_FALSE(hasSrgbFramebuffer()); // the Mesa quirk
    for (unsigned feature :
         {Ext::ArbTextureFloat, Ext::ArbInstancedArrays, Ext::ArbMultisample,
          Ext::ExtFramebufferObject, Ext::ExtFramebufferBlit, Ext::ExtFramebufferMultisample,
          Ext::ExtPackedDepthStencil, Ext::ExtTextureFilterAnisotropic, Ext::ArbTextureStorage})
        EXPECT_TRUE(hasGlExtension(feature)) << glExtensionName(feature);
    // Only names of a GL context: no GLX or GLU entries, nor vendors' extensions Mesa lacks.
    for (unsigned feature : {398u, 392u, 321u, 0u})
        EXPECT_FALSE(hasGlExtension(feature)) << glExtensionName(feature);

    EXPECT_EQ(Ky::glLimits().textureUnitCount, 8u);
    EXPECT_EQ(Ky::glLimits().vertexAttribCount, 16u);
    EXPECT_EQ(Ky::glLimits().lightCount, 8u);
    EXPECT_EQ(Ky::glLimits().maxVertexTextureImageUnits, 32u);
    EXPECT_EQ(Ky::glLimits().maxAnisotropy, 16.0f);
    EXPECT_EQ(Ky::glLimits().sampleCount, 4);
}

// Posed as a 4.5 driver, code calls OpenGL 2.0 and later functions: without a context they must
// reach the GL library's stubs, not null pointers.
TEST(ReferenceDriverPose, LaterEntryPointsDoNothingWithoutAContext) {
    Ky::ReferenceDriverPose pose;
    ASSERT_NE(KyGl::glCreateShader, nullptr);
    EXPECT_EQ(glCreateShader(GL_VERTEX_SHADER), 0u);
    ASSERT_NE(KyGl::glGenBuffers, nullptr);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    EXPECT_EQ(buffer, 0u);
}

TEST(ReferenceDriverPose, NestsAndRestoresFeaturesAndLimits) {
    Ky::GlFeatureOverride outer(Ky::GlStrings{"1.3", "Vendor", "", "", true});
    Ky::GlLimits weak;
    weak.textureUnitCount = 2;
    weak.lightCount = 8;
    Ky::GlLimits programs = weak;
    Ky::exchangeGlLimits(programs); // weak in force; programs holds what the program had

    {
        Ky::ReferenceDriverPose first;
        {
            Ky::ReferenceDriverPose second;
            second.features().extensions[Ext::ArbTextureFloat] = false;
            EXPECT_FALSE(hasGlExtension(Ext::ArbTextureFloat));
            EXPECT_EQ(glVersion(), (GlVersionNumber{4, 5, 0}));
        }
        EXPECT_TRUE(hasGlExtension(Ext::ArbTextureFloat));
        expectSameLimits(Ky::glLimits(), Ky::referenceDriverLimits());
    }
    EXPECT_EQ(glVersion(), (GlVersionNumber{1, 3, 0}));
    EXPECT_FALSE(hasFramebufferObjects());
    expectSameLimits(Ky::glLimits(), weak);
    Ky::exchangeGlLimits(programs);
}

} // namespace

} // namespace reference_driver_test
