// The image-sequence and video nodes on a real context: the frame a position selects, the blended
// video node's Y'CbCr drawing against the plain node's CPU-converted frame, the mask variant
// following the mask input, and a video file without Theora.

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
#include "tests/support/gl_render_test.h"
#include "tests/support/scoped_log_capture.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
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
