// A numbered image sequence on a real context: each frame reads its own file through the
// process-wide file system into the texture handed back, double-buffered frames alternate between
// the two images' pixel-unpack buffers, and a missing file keeps the previous texture.

#include "base/global_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/video/anim_sequence.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace anim_sequence_texture_test {

namespace {

using TextureTests::Rgba;

// Frames 7 to 10 of "clip/f07.png" ... "clip/f10.png"; the last file is never written.
constexpr int framesWritten = 3;

// Each frame file is one solid colour of its own.
Rgba frameColour(int frame) {
    return {std::uint8_t(40 + 60 * frame), std::uint8_t(200 - 50 * frame), std::uint8_t(9 * frame),
            255};
}

class AnimSequenceTexture : public KyTest::GlStateTest {
protected:
    void SetUp() override {
        KyTest::GlStateTest::SetUp();
        ScratchDirectory dir;
        for (int frame = 0; frame < framesWritten; ++frame) {
            ImageFixtures::Picture picture{3, 2, {}};
            picture.rgba.assign(6, frameColour(frame));
            const std::string name = "f" + std::to_string(frame) + ".png";
            {
                std::ofstream(dir.file("f.ppm"), std::ios::binary)
                    << ImageFixtures::netpbm(picture, false, false);
            }
            ImageFixtures::convert(dir, "f.ppm", "", name);
            files_->write("clip/f0" + std::to_string(7 + frame) + ".png",
                          ImageFixtures::readBytes(dir.file(name)));
        }
        Kyen::setGlobalFileSystem(files_);
    }
    void TearDown() override {
        Kyen::setGlobalFileSystem(nullptr);
        KyTest::GlStateTest::TearDown();
    }

    std::shared_ptr<KyTest::MemoryFileSystem> files_ = std::make_shared<KyTest::MemoryFileSystem>();
};

// The non-zero pixel-unpack buffers bound during the recorded calls.
std::set<double> unpackBuffersBound(const KyTest::GlCallCounter& counter) {
    std::set<double> names;
    for (const KyTest::GlCall& call : counter.calls()) {
        if (call.name.rfind("glBindBuffer", 0) == 0 && call.args.size() == 2 &&
            call.args[0] == GL_PIXEL_UNPACK_BUFFER && call.args[1] != 0)
            names.insert(call.args[1]);
    }
    return names;
}

TEST_F(AnimSequenceTexture, FramesReadTheirFilesAndDoubleBuffersAlternate) {
    ASSERT_TRUE(hasPixelBufferObjects());
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.srgb = false;
    // Frame index and the frame file it reads (index wrapped into the four frames).
    const std::vector<std::pair<int, int>> frames = {{0, 0}, {1, 1}, {2, 2}, {4, 0}, {-3, 1}};
    for (bool doubleBuffer : {false, true}) {
        SCOPED_TRACE(doubleBuffer ? "double-buffered" : "single image");
        Ky::AnimSequence animation(doubleBuffer);
        animation.parsePattern("clip/f07.png", "clip/f10.png");
        ASSERT_EQ(animation.frameCount(), 4);
        std::shared_ptr<Ky::Texture> texture;
        std::vector<std::set<double>> buffers;
        for (const auto& [index, file] : frames) {
            files_->opened.clear();
            KyTest::GlCallCounter counter;
            texture = animation.frame(index, params, texture);
            ASSERT_TRUE(texture);
            EXPECT_EQ(files_->opened,
                      std::vector<std::string>{"clip/f0" + std::to_string(7 + file) + ".png"});
            EXPECT_EQ(TextureTests::readBack(*texture), std::vector<Rgba>(6, frameColour(file)))
                << "frame " << index;
            buffers.push_back(unpackBuffersBound(counter));
            ASSERT_EQ(buffers.back().size(), 1u) << "frame " << index;
        }
        // One image serves every frame, or two take turns.
        for (std::size_t i = 1; i < buffers.size(); ++i) {
            EXPECT_EQ(buffers[i] == buffers[i - 1], !doubleBuffer) << "call " << i;
            if (i >= 2) {
                EXPECT_EQ(buffers[i], buffers[i - 2]) << "call " << i;
            }
        }

        // A frame whose file is missing leaves the previous texture as it was.
        const std::uint32_t name = texture->id();
        for (int missing : {3, -1}) {
            EXPECT_EQ(animation.frame(missing, params, texture), texture);
            EXPECT_EQ(texture->id(), name);
            EXPECT_EQ(TextureTests::readBack(*texture), std::vector<Rgba>(6, frameColour(1)));
            EXPECT_EQ(animation.frame(missing, params, nullptr), nullptr);
        }
        animation.release();
    }
}

} // namespace

} // namespace anim_sequence_texture_test
