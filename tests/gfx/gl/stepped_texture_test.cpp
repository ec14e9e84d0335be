// A texture made in steps: each step keeps to its budget, and the texture made equals the one made
// from the same image in one call, every mipmap level and the parameters included, with and
// without direct state access, its storage from GL or imported from Vulkan's memory.

#include "gfx/binding/gl_api.h"
#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_calls.h"
#include "gfx/objects/vulkan_storage.h"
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
    bool imports; // whether the format's storage is imported when a source is given
};

Ky::TextureParams srgbMipmaps() {
    return Ky::TextureParams::defaults; // GL_LINEAR_MIPMAP_NEAREST, sRGB
}

Ky::TextureParams compressed() {
    Ky::TextureParams params = linearParams(GL_LINEAR);
    params.compress = true;
    return params;
}

struct Path {
    bool directStateAccess;
    bool importedStorage;
};

class SteppedTexture : public KyTest::GlStateTest, public ::testing::WithParamInterface<Path> {
protected:
    void TearDown() override {
        EXPECT_THAT(KyTest::differencesFromGl(glStateCache), ::testing::IsEmpty());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }
};

TEST_P(SteppedTexture, EachStepKeepsToItsBudgetAndTheTextureEqualsOneMadeAtOnce) {
    const KyTest::DirectStateAccess dsa(GetParam().directStateAccess);
    std::unique_ptr<Ky::VulkanStorage> storage;
    if (GetParam().importedStorage) {
        storage = Ky::VulkanStorage::open();
        ASSERT_TRUE(storage) << "no Vulkan device of the context's (mesa-vulkan-drivers)";
    }
    // Every format a picture is loaded in: RGBA8, sRGB8 alpha 8, sRGB8, luminance 8 and sRGB
    // luminance 8 alpha 8; a compressed format is not imported.
    const Case cases[] = {
        // Odd sides: rows of odd widths, levels halved with a remainder.
        {"colour with mipmaps", 4, 301, 77, srgbMipmaps(), 301 * 4 * 10, true},
        {"colour without alpha", 3, 45, 31, srgbMipmaps(), 45 * 3 * 4, true},
        {"grey without mipmaps", 1, 37, 50, linearParams(GL_LINEAR), 37 * 7, true},
        {"grey with alpha", 2, 33, 20, srgbMipmaps(), 33 * 2 * 5, true},
        {"budget below a row", 4, 64, 9, linearParams(GL_LINEAR_MIPMAP_LINEAR), 10, true},
        {"compressed", 4, 16, 16, compressed(), 16 * 4 * 4, false},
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

        Ky::SteppedTexture2d stepped(image, c.params, 0, storage.get());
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
        EXPECT_EQ(made->desc().memoryObject != 0, storage && c.imports);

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
                                  GL_GENERATE_MIPMAP, GL_TEXTURE_BASE_LEVEL})
            EXPECT_EQ(parameter(*made, name), parameter(*direct, name)) << name;
        // Imported storage is immutable, and GL keeps a maximum level set on it within its
        // levels: the levels in use are the same.
        const bool clamped = made->desc().memoryObject != 0 && levels > 1;
        EXPECT_EQ(parameter(*made, GL_TEXTURE_MAX_LEVEL),
                  clamped ? levels - 1 : parameter(*direct, GL_TEXTURE_MAX_LEVEL));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SteppedTexture,
                         ::testing::Values(Path{false, false}, Path{true, false}, Path{false, true},
                                           Path{true, true}),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return std::string(info.param.directStateAccess ? "Dsa" : "Bound") +
                                    (info.param.importedStorage ? "Imported" : "GlStorage");
                         });

} // namespace

} // namespace stepped_texture_test
