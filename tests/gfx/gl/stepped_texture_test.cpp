// A texture made in steps: each step keeps to its budget, and the texture made equals the one made
// from the same image in one call, every mipmap level and the parameters included, with and
// without direct state access. Levels larger than the budget are generated in bands of rows (in
// linear and sRGB colour, sides even and odd); those of a format no frame buffer takes, whole.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/mipmap_bands.h"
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
#include <string>
#include <vector>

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
    bool bands; // levels larger than the budget generated in bands, not whole
};

Ky::TextureParams srgbMipmaps() {
    return Ky::TextureParams::defaults; // GL_LINEAR_MIPMAP_NEAREST, sRGB
}

Ky::TextureParams compressedMipmaps() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.compress = true;
    return params;
}

// Whether the path is that of direct state access.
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
    const Ky::TextureParams linearMipmaps = linearParams(GL_LINEAR_MIPMAP_LINEAR);
    const Case cases[] = {
        // Odd sides: rows of odd widths, levels halved with a remainder.
        {"sRGB colour, odd sides", 4, 301, 77, srgbMipmaps(), 301 * 4 * 10, true},
        {"linear colour, odd sides", 4, 301, 77, linearMipmaps, 301 * 4 * 10, true},
        // Several levels larger than the budget, in bands of a few rows.
        {"sRGB colour, even sides", 4, 256, 160, srgbMipmaps(), 256 * 4 * 3, true},
        {"linear colour, odd width", 4, 257, 96, linearMipmaps, 257 * 4 * 2, true},
        {"grey without mipmaps", 1, 37, 50, linearParams(GL_LINEAR), 37 * 7, true},
        {"budget below a row", 4, 64, 9, linearMipmaps, 10, true},
        // An sRGB luminance texture is no frame buffer's colour: its levels are generated whole.
        {"sRGB grey", 1, 90, 70, srgbMipmaps(), 90 * 4, false},
        {"sRGB colour without alpha", 3, 45, 31, srgbMipmaps(), 45 * 3 * 4, false},
        {"sRGB grey with alpha", 2, 33, 20, srgbMipmaps(), 33 * 2 * 5, false},
        // A compressed texture is uploaded in blocks of 4 rows, its levels generated in one call.
        {"compressed", 4, 64, 62, compressedMipmaps(), 64 * 4 * 3, false},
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
        // A step writes at most its budget, or one row of level 0 (the widest; four compressed)
        // when that alone is more, or where levels are not made in bands the mipmap levels (a
        // third of level 0 at the most).
        const std::size_t rowBytes =
            std::size_t(c.width) * c.channels * (c.params.compress ? 4 : 1);
        const std::size_t stepLimit =
            std::max({c.budget, rowBytes, c.bands ? 0 : image.byteSize() / 3});
        int steps = 0;
        std::size_t written = 0;
        while (!stepped.done()) {
            EXPECT_EQ(stepped.take().id, 0u) << "taken before it is done";
            const std::size_t bytes = stepped.step(c.budget);
            EXPECT_LE(bytes, stepLimit) << steps;
            written += bytes;
            ASSERT_LT(++steps, 1000);
        }
        EXPECT_GE(written, image.byteSize());
        EXPECT_GE(steps, int(image.byteSize() / std::max(c.budget, rowBytes)));
        EXPECT_EQ(stepped.step(c.budget), 0u);
        const std::shared_ptr<Ky::Texture> made = Ky::Texture::fromDesc(stepped.take());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->internalFormat(), direct->internalFormat());

        const int levels =
            levelParameter(*direct, GL_TEXTURE_WIDTH, 1) != 0
                ? TextureCalls::mipLevelCount(std::int32_t(std::max(c.width, c.height)))
                : 1;
        for (int level = 0; level <= levels; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(levelParameter(*made, GL_TEXTURE_WIDTH, level),
                      levelParameter(*direct, GL_TEXTURE_WIDTH, level));
            EXPECT_EQ(readBack(*made, 0, level), readBack(*direct, 0, level));
        }
        for (const GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                  GL_GENERATE_MIPMAP, GL_TEXTURE_BASE_LEVEL})
            EXPECT_EQ(parameter(*made, name), parameter(*direct, name)) << name;
        EXPECT_EQ(parameter(*made, GL_TEXTURE_MAX_LEVEL), parameter(*direct, GL_TEXTURE_MAX_LEVEL));
    }
}

// A band of a level holds the rows of the level made whole, and the level's other rows are left
// as they were.
TEST_P(SteppedTexture, ABandOfALevelWritesItsRowsAndNoOther) {
    const KyTest::DirectStateAccess dsa(GetParam());
    Ky::Image image;
    std::uint8_t* pixels = image.allocate(4, 37, 23);
    ASSERT_NE(pixels, nullptr);
    image.setBgr(true);
    for (std::size_t i = 0; i < image.byteSize(); ++i)
        pixels[i] = std::uint8_t(i * 11 + i / 7);
    for (const Ky::TextureParams& params : {srgbMipmaps(), linearParams(GL_LINEAR_MIPMAP_LINEAR)}) {
        SCOPED_TRACE(params.srgb ? "sRGB" : "linear");
        const std::shared_ptr<Ky::Texture> whole =
            Ky::Texture::fromDesc(Ky::TextureDesc::fromImage2d(image, params, 0));
        const std::shared_ptr<Ky::Texture> banded =
            Ky::Texture::fromDesc(Ky::TextureDesc::fromImage2d(image, params, 0));
        ASSERT_TRUE(whole && banded);
        // Level 1 (18 x 11) of the banded texture overwritten with a mark.
        const Rgba mark = {0x5a, 0xa5, 0x3c, 0xc3};
        const std::vector<Rgba> marked(18 * 11, mark);
        TextureCalls::Calls(GL_TEXTURE_2D, banded->id())
            .subImage2d(GL_TEXTURE_2D, 1, 18, 11, GL_RGBA, GL_UNSIGNED_BYTE, marked.data());

        Ky::MipmapBands bands(banded->id(), banded->internalFormat(), 37, 23);
        ASSERT_TRUE(bands.prepare(1));
        bands.generateRows(3, 4);
        const std::vector<Rgba> expected = readBack(*whole, 0, 1);
        const std::vector<Rgba> made = readBack(*banded, 0, 1);
        ASSERT_EQ(made.size(), expected.size());
        for (std::size_t row = 0; row < 11; ++row) {
            SCOPED_TRACE(row);
            const bool inBand = row >= 3 && row < 7;
            for (std::size_t x = 0; x < 18; ++x)
                ASSERT_EQ(made[row * 18 + x], inBand ? expected[row * 18 + x] : mark) << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SteppedTexture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Dsa" : "Bound");
                         });

} // namespace

} // namespace stepped_texture_test
