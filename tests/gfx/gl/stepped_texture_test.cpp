// A texture made in steps: each step keeps to its budget, and the texture made equals the one made
// from the same image in one call, every mipmap level and the parameters included, with and
// without direct state access.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace stepped_texture_test {

namespace {

using namespace TextureTests;

struct Case {
    const char* name;
    unsigned channels; // 4: B-G-R-A as pictures are decoded
    std::uint32_t width;
    std::uint32_t height;
    Ky::TextureParams params;
    std::size_t budget;
};

Ky::TextureParams srgbMipmaps() {
    return Ky::TextureParams::defaults; // GL_LINEAR_MIPMAP_NEAREST, sRGB
}

class SteppedTexture : public KyTest::GlStateTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        EXPECT_THAT(KyTest::differencesFromGl(glStateCache), ::testing::IsEmpty());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }
};

TEST_P(SteppedTexture, EachStepKeepsToItsBudgetAndTheTextureEqualsOneMadeAtOnce) {
    const KyTest::DirectStateAccess dsa(GetParam());
    const Case cases[] = {
        // Odd sides: rows of odd widths, levels halved with a remainder.
        {"colour with mipmaps", 4, 301, 77, srgbMipmaps(), 301 * 4 * 10},
        {"grey without mipmaps", 1, 37, 50, linearParams(GL_LINEAR), 37 * 7},
        {"budget below a row", 4, 64, 9, linearParams(GL_LINEAR_MIPMAP_LINEAR), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ky::Image image;
        std::uint8_t* pixels = image.allocate(c.channels, c.width, c.height);
        ASSERT_NE(pixels, nullptr);
        image.setBgr(c.channels == 4);
        for (std::size_t i = 0; i < image.byteSize(); ++i)
            pixels[i] = std::uint8_t(i * 7 + i / 13);
        const std::shared_ptr<Ky::Texture> direct =
            Ky::Texture::fromDesc(Ky::TextureDesc::fromImage2d(image, c.params, 0));
        ASSERT_TRUE(direct);

        Ky::SteppedTexture2d stepped(image, c.params, 0);
        const std::size_t rowBytes = std::size_t(c.width) * c.channels;
        const std::size_t firstLevelBytes =
            std::size_t(std::max(c.width / 2, 1u)) * std::max(c.height / 2, 1u) * c.channels;
        int steps = 0;
        std::size_t written = 0;
        while (!stepped.done()) {
            EXPECT_EQ(stepped.take().id, 0u) << "taken before it is done";
            const std::size_t bytes = stepped.step(c.budget);
            EXPECT_LE(bytes, std::max({c.budget, rowBytes, firstLevelBytes})) << steps;
            written += bytes;
            ASSERT_LT(++steps, 1000);
        }
        EXPECT_GE(written, image.byteSize());
        EXPECT_GE(steps, int(image.byteSize() / std::max(c.budget, rowBytes)));
        EXPECT_EQ(stepped.step(c.budget), 0u);
        const std::shared_ptr<Ky::Texture> made = Ky::Texture::fromDesc(stepped.take());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->internalFormat(), direct->internalFormat());

        const int levels = levelParameter(*direct, GL_TEXTURE_WIDTH, 1) != 0
                               ? TextureCalls::mipLevelCount(std::int32_t(std::max(c.width, c.height)))
                               : 1;
        for (int level = 0; level <= levels; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(levelParameter(*made, GL_TEXTURE_WIDTH, level),
                      levelParameter(*direct, GL_TEXTURE_WIDTH, level));
            EXPECT_EQ(readBack(*made, 0, level), readBack(*direct, 0, level));
        }
        for (const GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                  GL_GENERATE_MIPMAP, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL})
            EXPECT_EQ(parameter(*made, name), parameter(*direct, name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(DirectStateAccess, SteppedTexture, ::testing::Bool());

} // namespace

} // namespace stepped_texture_test
