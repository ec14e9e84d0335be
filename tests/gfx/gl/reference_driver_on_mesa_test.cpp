#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"
#include "gfx/binding/gl_limits.h"
#include "gfx/binding/reference_driver.h"
#include "tests/gfx/feature_pose.h"
#include "tests/gfx/gl_limits_test_support.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

namespace reference_driver_on_mesa_test {

namespace {

using KyTest::expectSameLimits;

// On the test machine the fixture's context is the reference driver itself: the pose must answer
// exactly what that context answers (when the driver is updated, the pose follows it).
using ReferenceDriverOnMesa = KyTest::GlTest;

TEST_F(ReferenceDriverOnMesa, PoseMatchesTheContextOfThisMachine) {
    const Ky::GlFeatures context = KyTest::currentGlFeatures();
    Ky::GlLimits contextLimits =
        Ky::readGlLimits(Ky::queryGlInteger, Ky::queryGlFloat, Ky::glLimits().sampleCount);
    // The window values are those of the player's default window, not of the fixture's.
    const Ky::GlLimits reference = Ky::referenceDriverLimits();
    contextLimits.stencilBits = reference.stencilBits;
    contextLimits.sampleCount = reference.sampleCount;

    Ky::ReferenceDriverPose pose;
    EXPECT_EQ(glVersion(), context.version);
    EXPECT_EQ(glslVersion(), context.glslVersion);
    EXPECT_EQ(glDriverQuirk(), context.driverQuirk);
    for (unsigned i = 0; i < glExtensionCount; ++i)
        EXPECT_EQ(hasGlExtension(i), context.extensions[i]) << glExtensionName(i);
    expectSameLimits(Ky::glLimits(), contextLimits);
}

} // namespace

} // namespace reference_driver_on_mesa_test
