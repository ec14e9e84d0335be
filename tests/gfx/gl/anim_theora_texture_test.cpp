// A playing Theora animation on a real context: frames upload into the texture handed back, so the
// video keeps one GL texture, through the double buffer of pixel-unpack buffers, and the texture
// reads back the frame in either output.

#include "gfx/binding/gl_api.h"
#include "gfx/video/anim_theora.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/gfx/theora_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace anim_theora_texture_test {

namespace {

using TextureTests::Rgba;

class AnimTheoraTexture : public KyTest::GlStateTest {};

// The texels a frame's expected image reads back as: R, G, B or, for the Y'CbCr output,
// R = Y', G = Cb, B = Cr; alpha 255.
std::vector<Rgba> expectedTexels(const TheoraTest::Planes& planes, int frame, bool ycbcr) {
    const std::vector<std::uint8_t> image = TheoraTest::expectedImage(planes, frame, ycbcr);
    std::vector<Rgba> texels;
    for (std::size_t i = 0; i < image.size(); i += 4)
        texels.push_back({image[i], image[i + 1], image[i + 2], image[i + 3]});
    return texels;
}

TEST_F(AnimTheoraTexture, FramesUploadIntoOneTextureThatReadsBackTheFrame) {
    ScratchDirectory dir;
    const TheoraTest::Clip clip{64, 48, 6, "yuv420p"};
    const std::string path = TheoraTest::encode(dir, "clip.ogv", clip);
    const TheoraTest::Planes planes = TheoraTest::referencePlanes(dir, path, clip);
    auto files = std::make_shared<KyTest::MemoryFileSystem>();
    files->write("clip.ogv", TheoraTest::fileBytes(path));
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.srgb = false;
    for (bool ycbcr : {false, true}) {
        SCOPED_TRACE(ycbcr ? "Y'CbCr" : "RGB");
        Ky::AnimTheora animation(true, ycbcr);
        animation.open("clip.ogv", files);
        animation.prepare();
        std::shared_ptr<Ky::Texture> texture = animation.frame(0, params, nullptr);
        ASSERT_TRUE(texture);
        const std::uint32_t name = texture->id();
        for (int frame : {0, 1, 2, 5, 3, 3, 4}) {
            texture = animation.frame(frame, params, texture);
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->id(), name);
            EXPECT_EQ(TextureTests::readBack(*texture), expectedTexels(planes, frame, ycbcr))
                << "frame " << frame;
        }
        animation.release();
        EXPECT_EQ(animation.frame(1, params, texture), texture); // no decoder: the previous one
    }
}

} // namespace

} // namespace anim_theora_texture_test
