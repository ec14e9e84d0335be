/*
 * A table of models is run through stageFilesFor, and the entry it returns is passed with the
 * options to fragmentFileFor, to check which GLSL files each combination selects. The model alone
 * fixes the base name and the vertex file; the two-sided option can change only the fragment file.
 */
#include "effect/shader/stage_files.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace stage_files_test {

namespace {

using namespace Kyed::Effect::ShaderBank;

TEST(StageFiles, ModelAndTwoSidedChooseTheFiles) {
    struct Case {
        std::int32_t model;
        bool twoSided;
        const char* baseName;
        const char* vertex;
        const char* fragment;
    };
    // ColorMap borrows the vertex file of Phong. Depth and PerspectiveVariance are listed as
    // two-sided to show that they keep their single fragment file.
    const Case cases[] = {
        {Gouraud, false, "sb/gouraud", "sb/gouraud-v.glsl", "sb/gouraud-f.glsl"},
        {Gouraud, true, "sb/gouraud", "sb/gouraud-v.glsl", "sb/gouraud-2s-f.glsl"},
        {Phong, true, "sb/phong", "sb/phong-v.glsl", "sb/phong-2s-f.glsl"},
        {ColorMap, false, "sb/colormap", "sb/phong-v.glsl", "sb/colormap-f.glsl"},
        {ColorMap, true, "sb/colormap", "sb/phong-v.glsl", "sb/colormap-2s-f.glsl"},
        {Depth, true, "sb/depth", "sb/depth-v.glsl", "sb/depth-f.glsl"},
        {PerspectiveVariance, true, "sb/variance_p", "sb/variance-perspex-v.glsl",
         "sb/variance-perspex-f.glsl"},
        {OrthographicVariance, false, "sb/variance_o", "sb/variance-ortho-v.glsl",
         "sb/variance-ortho-f.glsl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << (c.twoSided ? " two-sided" : ""));
        const StageFiles* files = stageFilesFor(c.model);
        ASSERT_NE(files, nullptr);
        Options options(c.model);
        options.setTwoSided(c.twoSided);
        EXPECT_STREQ(files->baseName, c.baseName);
        EXPECT_STREQ(files->vertex, c.vertex);
        EXPECT_STREQ(fragmentFileFor(*files, options), c.fragment);
    }
    // A model number just outside the range gives null, so a caller must test the result before
    // using it.
    EXPECT_EQ(stageFilesFor(-1), nullptr);
    EXPECT_EQ(stageFilesFor(6), nullptr);
}

} // namespace

} // namespace stage_files_test
