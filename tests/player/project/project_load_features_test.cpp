// Loading a project that names a node whose family registers only on drivers with certain
// features, in a process whose node registry was filled on a driver without them.

#include "gfx/binding/gl_features.h"
#include "gfx/binding/reference_driver.h"
#include "tests/player/project/project_test_support.h"

#include <gtest/gtest.h>

namespace project_load_features_test {

namespace {

using namespace ProjectTest;

TEST(ProjectLoadFeatures, EnvironmentMapsDoNotLoadWithoutFrameBufferObjects) {
    Ky::GlFeatures features = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
    features.extensions[Ky::GlExtension::ExtFramebufferObject] = false;
    const Ky::GlFeatureOverride driver(features);
    ScratchDirectory dir;
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        Crafted crafted(encoding);
        crafted.header().u32(1).u32(1).str("envmap");
        EXPECT_EQ(loadBytes(dir, crafted.bytes()).error, "node unsupported/unavailable: envmap")
            << encodingName(encoding);
    }
    EXPECT_FALSE(registry().contains("envmap.draw"));
    EXPECT_TRUE(registry().contains("fbo"));
}

} // namespace

} // namespace project_load_features_test
