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
#include "gfx/binding/gl_features.h"
#include "gfx/shaders/program.h"
#include "gfx/objects/texture_formats.h"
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

namespace sequence_nodes_gl_test {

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

// Frame k of the clip as the plain node converts it on the CPU, drawn as it is.
std::vector<Rgba8> cpuFrame(const ClipFile& clip, int k) {
    TheoraNode plain;
    dynamic_cast<FileProp*>(plain.staticProp(TheoraNodeSlots::videoFile))->setPath("clip.ogv");
    dynamic_cast<BoolPropBase*>(plain.staticProp(TheoraNodeSlots::srgb))->setValue(false);
    plain.init();
    plain.createResources();
    dynamic_cast<FloatPropBase*>(plain.dynamicProp(TheoraNodeSlots::framePosition))
        ->setValue(float(k) / clip.clip.frames);
    KyTest::TextureTarget target(clip.clip.width, clip.clip.height);
    const auto texture = plain.texture();
    EXPECT_TRUE(texture);
    if (!texture)
        return {};
    EXPECT_FALSE(Ky::isSrgbFormat(texture->internalFormat()));
    // Drawn through the fixed-function path, a frame shows as it is.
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
    std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, clip.clip.width, clip.clip.height);
    plain.releaseResources();
    return pixels;
}

// A channel of the CPU-converted frame as the blended node gives it: where the frame buffer
// holds linear values, made linear.
int expectedChannel(std::uint8_t v) {
    const bool linear = hasSrgbTextures() && !hasSrgbFramebuffer();
    return linear ? int(std::lround(::srgbToLinear(v / 255.0f) * 255)) : int(v);
}

// The largest difference of r, g and b between two pictures of the same size.
int worstDifference(const std::vector<Rgba8>& got, const std::vector<Rgba8>& want) {
    EXPECT_EQ(got.size(), want.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        worst = std::max({worst, std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g),
                          std::abs(got[i].b - want[i].b)});
    }
    return worst;
}

TEST_F(SequenceNodesGl, BlendedVideoMatchesTheCpuConvertedFrame) {
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv", TheoraTest::fileBytes(clip.path));
    const int w = clip.clip.width, h = clip.clip.height;
    const std::vector<Rgba8> cpu = cpuFrame(clip, 2);

    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    blended.init();
    blended.createResources();
    setPosition(blended, 2.0f / 6.0f); // frame 2 exactly: t = 0
    std::vector<Rgba8> shaded;
    {
        KyTest::TextureTarget target(w, h);
        blended.render();
        shaded = KyTest::readPixels(0, 0, w, h);
    }
    ASSERT_TRUE(blended.mixesOnCpu());
    EXPECT_EQ(blended.crossFade().indexA(), 2);
    ASSERT_TRUE(blended.crossFade().texture());
    EXPECT_FALSE(Ky::isSrgbFormat(blended.crossFade().texture()->internalFormat()));
    blended.releaseResources();

    // The node converts the frame as the plain node does; where the frame buffer holds linear
    // values, it gives the frame's colours linear.
    std::vector<Rgba8> expected = cpu;
    for (Rgba8& pixel : expected)
        pixel = {std::uint8_t(expectedChannel(pixel.r)), std::uint8_t(expectedChannel(pixel.g)),
                 std::uint8_t(expectedChannel(pixel.b)), 255};
    EXPECT_EQ(worstDifference(shaded, expected), 0);
}

// Halfway between frames 2 and 3: the mix of the two converted frames, whether the picture is
// copied into place or drawn (blending on, with factors that keep what is drawn), in a viewport of
// its size; with green masked off, the other channels alone; scissored, the scissor box alone;
// drawn scaled into a larger one, the same colours at the middle of each texel.
TEST_F(SequenceNodesGl, BlendedVideoMixesTheConvertedFrames) {
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv", TheoraTest::fileBytes(clip.path));
    const int w = clip.clip.width, h = clip.clip.height;
    const std::vector<Rgba8> a = cpuFrame(clip, 2), b = cpuFrame(clip, 3);
    ASSERT_EQ(a.size(), b.size());
    std::vector<Rgba8> expected(a.size());
    const auto mix = [](std::uint8_t x, std::uint8_t y) {
        return std::uint8_t(std::lround((expectedChannel(x) + expectedChannel(y)) / 2.0));
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        expected[i] = {mix(a[i].r, b[i].r), mix(a[i].g, b[i].g), mix(a[i].b, b[i].b), 255};

    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    blended.init();
    blended.createResources();
    setPosition(blended, 2.5f / 6.0f);
    std::vector<Rgba8> copied, drawn, masked, scissored, scaled;
    {
        KyTest::TextureTarget target(w, h);
        blended.render();
        copied = KyTest::readPixels(0, 0, w, h);
        glStateCache.setClearColor4f(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glStateCache.setBlendEnabled(true);
        glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
        blended.render();
        glStateCache.setBlendEnabled(false);
        drawn = KyTest::readPixels(0, 0, w, h);
        // Green masked off: the green that was there stays.
        glClear(GL_COLOR_BUFFER_BIT);
        const std::uint8_t grey = KyTest::readPixel(0, 0).g;
        glStateCache.setColorMask(true, false, true, true);
        blended.render();
        glStateCache.setColorMask(true, true, true, true);
        masked = KyTest::readPixels(0, 0, w, h);
        std::size_t greenKept = 0;
        for (std::size_t i = 0; i < masked.size(); ++i) {
            greenKept += masked[i].g == grey ? 1 : 0;
            masked[i].g = copied[i].g;
        }
        EXPECT_EQ(greenKept, masked.size());
        // Scissored to the left half: the right half stays as cleared.
        glClear(GL_COLOR_BUFFER_BIT);
        const Rgba8 cleared = KyTest::readPixel(0, 0);
        glStateCache.pushScissor({0, 0, w / 2, h}, true);
        glStateCache.setScissorTestEnabled(true);
        blended.render();
        glStateCache.setScissorTestEnabled(false);
        glStateCache.popScissor();
        scissored = KyTest::readPixels(0, 0, w, h);
        int clearKept = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = w / 2; x < w; ++x) {
                Rgba8& pixel = scissored[std::size_t(y * w + x)];
                clearKept += pixel == cleared ? 1 : 0;
                pixel = copied[std::size_t(y * w + x)];
            }
        }
        EXPECT_EQ(clearKept, (w - w / 2) * h);
    }
    {
        KyTest::TextureTarget target(2 * w, 2 * h);
        blended.render();
        for (const Rgba8& pixel : KyTest::readPixels(0, 0, 2 * w, 2 * h))
            scaled.push_back(pixel);
    }
    blended.releaseResources();
    EXPECT_LE(worstDifference(copied, expected), 1);
    EXPECT_EQ(worstDifference(drawn, copied), 0);
    EXPECT_EQ(worstDifference(masked, copied), 0);
    EXPECT_EQ(worstDifference(scissored, copied), 0);
    // Pixel (2x + 1, 2y + 1) of the doubled picture samples texel (x, y) a quarter texel off
    // its middle: away from edges between texels that differ, its colour.
    int checked = 0;
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            const Rgba8& here = copied[std::size_t(y * w + x)];
            const Rgba8& right = copied[std::size_t(y * w + x + 1)];
            const Rgba8& up = copied[std::size_t((y + 1) * w + x)];
            const Rgba8& across = copied[std::size_t((y + 1) * w + x + 1)];
            if (here != right || here != up || here != across)
                continue;
            ++checked;
            const Rgba8& got = scaled[std::size_t((2 * y + 1) * 2 * w + 2 * x + 1)];
            EXPECT_LE(std::abs(got.r - here.r) + std::abs(got.g - here.g) +
                          std::abs(got.b - here.b),
                      3)
                << x << ", " << y;
        }
    }
    EXPECT_GT(checked, 0);
}

// Stepping forward decodes one frame a step; a position that stays decodes nothing.
TEST_F(SequenceNodesGl, BlendedVideoDecodesOneFrameAStep) {
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv", TheoraTest::fileBytes(clip.path));
    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    blended.init();
    blended.createResources();
    KyTest::TextureTarget target(clip.clip.width, clip.clip.height);
    setPosition(blended, 0.25f / 6.0f);
    blended.render();
    for (int k = 1; k < 5; ++k) {
        const std::uint64_t before = blended.video().decodedPacketCount();
        setPosition(blended, (k + 0.25f) / 6.0f);
        blended.render();
        EXPECT_EQ(blended.video().decodedPacketCount() - before, 1u) << k;
        EXPECT_EQ(blended.crossFade().indexA(), k);
        EXPECT_EQ(blended.crossFade().indexB(), k + 1);
        setPosition(blended, (k + 0.75f) / 6.0f);
        blended.render();
        EXPECT_EQ(blended.video().decodedPacketCount() - before, 1u) << k;
    }
    blended.releaseResources();
}

TEST_F(SequenceNodesGl, BlendedVideoShowsNothingWhileAFrameCannotBeDecoded) {
    // Six frames, promising eight: frames 6 and 7 cannot be decoded.
    ClipFile clip;
    clip.path = TheoraTest::encode(clip.dir, "clip.ogv", clip.clip);
    files_->write("clip.ogv",
                  TheoraTest::withLastGranuleRaised(TheoraTest::fileBytes(clip.path), 2));
    BlendedTheoraNode blended;
    setFile(blended, TheoraNodeSlots::videoFile, "clip.ogv");
    blended.init();
    blended.createResources();
    ASSERT_EQ(blended.video().frameCount(), 8);
    KyTest::TextureTarget target(clip.clip.width, clip.clip.height);
    const struct {
        float frame;
        std::int32_t indexA, indexB;
    } steps[] = {
        {4.5f, 4, 5},   // both held: a picture
        {5.5f, 5, -1},  // frame 6 fails: frame 4, swapped into B, is not shown in its place
        {5.75f, 5, -1}, // asked for again, failing again
        {3.5f, 3, 4},   // pictures again
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        setPosition(blended, step.frame / 8.0f);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        blended.render();
        EXPECT_EQ(blended.crossFade().indexA(), step.indexA);
        EXPECT_EQ(blended.crossFade().indexB(), step.indexB);
        const std::vector<Rgba8> pixels =
            KyTest::readPixels(0, 0, clip.clip.width, clip.clip.height);
        const bool drawn = std::any_of(pixels.begin(), pixels.end(),
                                       [](const Rgba8& p) { return p.a != 0; });
        EXPECT_EQ(drawn, step.indexB >= 0);
    }
    blended.releaseResources();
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

} // namespace sequence_nodes_gl_test
