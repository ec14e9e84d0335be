// The image-sequence and video nodes on a real context: the frame a position selects, the blended
// video node's Y'CbCr drawing against the plain node's CPU-converted frame, the mask variant
// following the mask input, a video file without Theora, and a damaged picture in a sequence.

#include "base/archive.h"
#include "base/archive_format/archive_writer.h"
#include "base/colour_space.h"
#include "base/global_file_system.h"
#include "effect/core/graph/input.h"
#include "effect/core/graph/node_impl.h"
#include "effect/nodes/texture/held_frame.h"
#include "effect/nodes/texture/texture_sequence_nodes.h"
#include "effect/nodes/texture/theora_nodes.h"
#include "gfx/gl_features.h"
#include "gfx/program.h"
#include "gfx/texture_formats.h"
#include "tests/effect/nodes/texture/gl/solid_frames.h"
#include "tests/gfx/theora_fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kyed::Effect;
using KyTest::Rgba8;

// A 2D texture source that offers one texture.
class OneTextureNode : public NodeImpl<Texture2dSource, Detail::EmptyTypes<void>,
                                       Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "one texture"; }
    std::shared_ptr<Ky::Texture> texture() override { return shown; }

    std::shared_ptr<Ky::Texture> shown;
};

class SequenceNodesGl : public KyTest::GlRenderTest {
protected:
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        previous_ = Kyen::globalFileSystem();
        Kyen::setGlobalFileSystem(files_);
    }
    void TearDown() override {
        Kyen::setGlobalFileSystem(previous_);
        KyTest::GlRenderTest::TearDown();
    }

    static void setPosition(Node& node, float position) {
        dynamic_cast<FloatPropBase*>(node.dynamicProp(0))->setValue(position);
    }
    static void setFile(Node& node, std::uint32_t index, const std::string& file) {
        dynamic_cast<FileProp*>(node.staticProp(index))->setPath(file);
    }
    static void setSrgb(Node& node, std::uint32_t index, bool on) {
        dynamic_cast<BoolPropBase*>(node.staticProp(index))->setValue(on);
    }

    std::shared_ptr<KyTest::MemoryFileSystem> files_ = std::make_shared<KyTest::MemoryFileSystem>();
    std::shared_ptr<Kyen::FileSystem> previous_;
};

TEST_F(SequenceNodesGl, TextureFetchesOnlyWhenTheIndexChanges) {
    SequenceTest::SolidFrames frames(8, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    HeldFrame held;
    const auto first = held.show(frames, 0.0, true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(frames.lastParams.srgb);
    for (double position : {0.01, 0.1, 0.12})
        EXPECT_EQ(held.show(frames, position, true), first);
    EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(held.show(frames, 0.125, false), first); // refilled in place
    EXPECT_EQ(frames.requests, (std::vector<std::int32_t>{0, 1}));
    EXPECT_FALSE(frames.lastParams.srgb);
}

// A clip encoded at test time, in the node's file system.
struct ClipFile {
    TheoraTest::Clip clip{64, 48, 6, "yuv420p"};
    ScratchDirectory dir;
    std::string path;
};

TEST_F(SequenceNodesGl, BlendedVideoMatchesTheCpuConvertedFrame) {
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv", TheoraTest::fileBytes(clip.path));
    const int w = clip.clip.width, h = clip.clip.height;
    const float position = 2.0f / 6.0f; // frame 2 exactly: t = 0

    TheoraNode plain;
    setFile(plain, TheoraNodeSlots::videoFile, "clip.ogv");
    setSrgb(plain, TheoraNodeSlots::srgb, false);
    plain.init();
    plain.createResources();
    setPosition(plain, position);
    std::vector<Rgba8> cpu;
    {
        KyTest::TextureTarget target(w, h);
        const auto texture = plain.texture();
        ASSERT_TRUE(texture);
        EXPECT_FALSE(Ky::isSrgbFormat(texture->internalFormat()));
        // Drawn through the drawer's fixed-function path, a frame at t = 0 shows as it is.
        glStateCache.bindTexture2d(texture->id());
        glStateCache.setUnitEnabled(GlStateCache::UnitFlag::Texture2d, true);
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glBegin(GL_TRIANGLE_FAN);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glStateCache.setUnitEnabled(GlStateCache::UnitFlag::Texture2d, false);
        glStateCache.bindTexture2d(0);
        cpu = KyTest::readPixels(0, 0, w, h);
    }
    plain.releaseResources();

    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    blended.init();
    blended.createResources();
    setPosition(blended, position);
    std::vector<Rgba8> shaded;
    {
        KyTest::TextureTarget target(w, h);
        blended.render();
        shaded = KyTest::readPixels(0, 0, w, h);
    }
    ASSERT_TRUE(blended.drawer().ycbcr());
    ASSERT_TRUE(blended.drawer().frameA());
    EXPECT_FALSE(Ky::isSrgbFormat(blended.drawer().frameA()->internalFormat()));
    blended.releaseResources();

    // Where the frame buffer holds linear values, the program gives the frame's colours linear.
    const bool linear = hasSrgbTextures() && !hasSrgbFramebuffer();
    const auto expect = [&](std::uint8_t v) {
        return linear ? int(std::lround(::srgbToLinear(v / 255.0f) * 255)) : int(v);
    };
    ASSERT_EQ(shaded.size(), cpu.size());
    int worst = 0;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
        worst = std::max({worst, std::abs(shaded[i].r - expect(cpu[i].r)),
                          std::abs(shaded[i].g - expect(cpu[i].g)),
                          std::abs(shaded[i].b - expect(cpu[i].b))});
    }
    EXPECT_LE(worst, 3);
}

TEST_F(SequenceNodesGl, BlendedVideoFollowsTheMaskInput) {
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv", TheoraTest::fileBytes(clip.path));
    SequenceTest::SolidFrames black(1, {{0, 0, 0, 255}});
    OneTextureNode mask;
    mask.shown = black.frame(0, KyTest::nearestTextureParams(), nullptr);

    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    Input& maskInput = *blended.input(TheoraNodeSlots::mask);
    ASSERT_TRUE(maskInput.addSink());
    ASSERT_TRUE(mask.connect(maskInput.sink(0)));
    blended.init();
    blended.createResources();
    ASSERT_TRUE(blended.drawer().mask());
    const std::shared_ptr<Ky::Program> masked = blended.drawer().program();
    KyTest::TextureTarget target(16, 12);
    glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    blended.render();
    EXPECT_EQ(KyTest::readPixel(8, 6), (Rgba8{0, 0, 0, 255})); // a black mask hides all
    EXPECT_EQ(glStateCache.textureBindingAtUnit(2, GlStateCache::TextureTarget::Texture2d), 0u);

    maskInput.sink(0)->detach();
    blended.render();
    EXPECT_FALSE(blended.drawer().mask());
    EXPECT_NE(blended.drawer().program(), masked);
    EXPECT_NE(KyTest::readPixel(8, 6), (Rgba8{0, 0, 0, 255}));
    blended.releaseResources();
}

// A file system over another that counts the opens of each name.
class OpenCounter : public Kyen::FileSystem {
public:
    explicit OpenCounter(std::shared_ptr<Kyen::FileSystem> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* size) override {
        ++opens[name];
        return inner_->openRead(name, size);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override { return inner_->modifiedTime(name); }

    std::map<std::string, int> opens;

private:
    std::shared_ptr<Kyen::FileSystem> inner_;
};

TEST_F(SequenceNodesGl, ADamagedPictureIsDecodedOnceAndReportedOnce) {
    // Four solid pictures in an archive in memory; the second one's header is damaged.
    const std::vector<Rgba8> colours = {
        {255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    ScratchDirectory dir;
    Kyar::ArchiveWriter writer;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        ImageFixtures::Picture picture{4, 4, {}};
        picture.rgba.assign(16, {colours[i].r, colours[i].g, colours[i].b, 255});
        dir.write("f.ppm", ImageFixtures::netpbm(picture, false, false));
        std::string png = ImageFixtures::readBytes(ImageFixtures::convert(dir, "f.ppm", "", "f.png"));
        if (i == 1)
            png[30] ^= 0x55; // inside IHDR: its checksum no longer matches
        writer.add("seq/f" + std::to_string(i + 1) + ".png", png.data(), png.size(),
                   Kyar::EntryEncoding::Stored);
    }
    const std::vector<char> bytes = writer.build(Kyar::DirectoryLayout::Packed);
    auto counter = std::make_shared<OpenCounter>(
        std::make_shared<Kyar::Archive>(bytes.data(), bytes.size()));
    Kyen::setGlobalFileSystem(counter);

    ScopedLogCapture log;
    TextureSequenceNode node;
    setFile(node, SequenceNodeSlots::firstFrameFile, "seq/f1.png");
    setFile(node, SequenceNodeSlots::lastFrameFile, "seq/f4.png");
    setSrgb(node, SequenceNodeSlots::srgb, false);
    node.init();
    node.createResources();
    int firstAttemptOpens = 0;
    for (int frame = 0; frame < 100; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Five frames per picture, from the damaged one on: it is asked for first (while the node
        // holds no texture, in every one of those frames) and again in each pass.
        const int picture = (frame / 5 + 1) % 4;
        setPosition(node, (float(picture) + 0.5f) / 4.0f);
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        if (frame == 0)
            firstAttemptOpens = counter->opens["seq/f2.png"];
        if (picture == 1) {
            EXPECT_EQ(!texture, frame < 5); // the texture shown before stays
            continue;
        }
        ASSERT_TRUE(texture);
        std::vector<Rgba8> texels(16);
        glStateCache.bindTexture2d(texture->id());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glStateCache.bindTexture2d(0);
        EXPECT_EQ(texels[5], colours[std::size_t(picture)]);
    }
    node.releaseResources();
    EXPECT_GT(firstAttemptOpens, 0);
    EXPECT_EQ(counter->opens["seq/f2.png"], firstAttemptOpens);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"seq/f2.png: IHDR: CRC error"}));
}

TEST_F(SequenceNodesGl, AVorbisOnlyVideoLoadsLogsAndDrawsNothing) {
    ScratchDirectory dir;
    const std::string sound = dir.file("sound.ogg");
    TheoraTest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                    "sine=frequency=440:sample_rate=44100:duration=0.2 -c:a libvorbis "
                    "-fflags +bitexact -flags:a +bitexact '" +
                    sound + "'");
    files_->write("sound.ogv", TheoraTest::fileBytes(sound));
    ScopedLogCapture log;
    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "sound.ogv");
    blended.init();
    blended.createResources();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"sound.ogv: no theora stream"}));
    KyTest::TextureTarget target(8, 8);
    glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    blended.render();
    EXPECT_EQ(KyTest::readPixel(4, 4), (Rgba8{128, 128, 128, 255}));
    blended.releaseResources();
}

} // namespace
