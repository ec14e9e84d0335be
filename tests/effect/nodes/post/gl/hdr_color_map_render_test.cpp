// The HDR bloom and colour-map post nodes on the driver, at 64 x 64: the exposure-only pass, the
// glow of a dot above the threshold and none below, the source drawing itself at full opacity,
// the targets made when missing, the shared shader sets, and the colour-map passes chosen by the
// opacity and by the number of connected maps, read back.

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/post/color_map_shaders.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/post/hdr_shaders.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/nodes/post/gl/post_render_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace hdr_color_map_render_test {

using namespace Kyed::Effect;
using namespace PostTest;
using KyTest::Rgba8;

namespace {

constexpr int side = 64;

// A map source of one kind (1D or 3D) over the given texels, a line or a cube of side texels.
template <class Kind>
class MapSourceOf : public NodeImpl<Kind, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>> {
public:
    explicit MapSourceOf(std::vector<Rgba8> texels) : map(make(texels)) {}
    const char* label() const override { return "map"; }
    std::shared_ptr<Ky::Texture> texture() override { return map; }
    std::shared_ptr<Ky::Texture> map;

private:
    static std::shared_ptr<Ky::Texture> make(const std::vector<Rgba8>& texels) {
        const int count = int(texels.size());
        if constexpr (std::is_same_v<Kind, Texture1dSource>) {
            return Ky::Texture::fromDesc(Ky::TextureDesc::create1d(texels.data(), GL_RGBA8, count,
                                                                   GL_RGBA, GL_UNSIGNED_BYTE,
                                                                   KyTest::nearestTextureParams()));
        } else {
            const int edge = int(std::lround(std::cbrt(double(count))));
            return Ky::Texture::fromDesc(
                Ky::TextureDesc::create3d(texels.data(), GL_RGBA8, edge, edge, edge, GL_RGBA,
                                          GL_UNSIGNED_BYTE, KyTest::nearestTextureParams()));
        }
    }
};
using MapSource = MapSourceOf<Texture1dSource>;
using CubeMapSource = MapSourceOf<Texture3dSource>;

// A black image with one grey dot of the value at its centre.
std::shared_ptr<Ky::Texture> dotImage(std::uint8_t value) {
    return image2d(side, side, [value](int x, int y) {
        return x == side / 2 && y == side / 2 ? Rgba8{value, value, value, 255}
                                              : Rgba8{0, 0, 0, 255};
    });
}

class Target : public KyTest::TextureTarget {
public:
    Target() : TextureTarget(side, side) {
        glStateCache.setClearColor4f(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

Rgba8 pixelAt(int x, int y) {
    return KyTest::readPixels(x, y, 1, 1)[0];
}

// The programs made current, in order.
std::vector<std::uint32_t> programsUsed(const KyTest::GlCallCounter& counter) {
    std::vector<std::uint32_t> used;
    for (const KyTest::GlCall& call : counter.callsOf("glUseProgram"))
        used.push_back(std::uint32_t(call.args[0]));
    return used;
}

using HdrRender = KyTest::GlRenderTest;

TEST_F(HdrRender, RadiusZeroOrScaleZeroDrawsOneExposurePass) {
    ImageSource source;
    source.image = dotImage(255);
    Hdr4Node node;
    connect(node, source);
    start(node);
    for (int zero : {HdrNodeSlots::radius, HdrNodeSlots::glareScale}) {
        SCOPED_TRACE(zero);
        setFloat(node, HdrNodeSlots::radius, 5.0f);
        setFloat(node, HdrNodeSlots::glareScale, 1.0f);
        setFloat(node, std::uint32_t(zero), 0.0f);
        Target target;
        const std::uint32_t frameBuffer = glStateCache.drawFramebuffer;
        KyTest::GlCallCounter counter;
        node.render();
        EXPECT_EQ(counter.count("glDrawArrays"), 1u);
        EXPECT_EQ(glStateCache.drawFramebuffer, frameBuffer);
        EXPECT_EQ(programsUsed(counter).front(),
                  node.shaders()->programs[HdrShaders::expose(0)]->id());
    }
}

TEST_F(HdrRender, ADotAboveTheThresholdGlowsOntoItsNeighboursOneBelowDoesNot) {
    // Exposure 10 takes the dot to almost 1, above the threshold 0.7; exposure 1 to 0.63, below.
    for (float exposure : {10.0f, 1.0f}) {
        SCOPED_TRACE(exposure);
        ImageSource source;
        source.image = dotImage(255);
        Hdr5Node node;
        connect(node, source);
        start(node);
        setFloat(node, HdrNodeSlots::exposure, exposure);
        Target target;
        node.render();
        const Rgba8 centre = pixelAt(side / 2, side / 2);
        const Rgba8 near = pixelAt(side / 2 + 5, side / 2);
        EXPECT_GT(centre.r, 150);
        if (exposure > 5.0f)
            EXPECT_GT(near.r, 0) << near;
        else
            EXPECT_EQ(near, (Rgba8{0, 0, 0, 255}));
    }
}

// Under the caller's additive blending and with another unit active, two frames glow alike (the
// off-screen passes do not blend into their uncleared targets) and the caller's state comes back.
TEST_F(HdrRender, OffScreenPassesIgnoreTheCallersBlendingAndUnit) {
    ImageSource source;
    source.image = dotImage(255);
    Hdr4Node node;
    connect(node, source);
    start(node);
    setFloat(node, HdrNodeSlots::exposure, 10.0f);
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    glStateCache.setEnabled(GlStateCache::Capability::Blend, true);
    glStateCache.setActiveTexture(2);
    std::vector<Rgba8> frames[2];
    for (std::vector<Rgba8>& frame : frames) {
        Target target;
        node.render();
        frame = KyTest::readPixels(0, 0, side, side);
        EXPECT_EQ(glStateCache.activeTexture, 2u);
        EXPECT_EQ(glStateCache.program, 0u);
        EXPECT_TRUE(glStateCache.isEnabled(GlStateCache::Capability::Blend));
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_GT(frames[0][std::size_t(side / 2) * side + side / 2 + 5].r, 0);
    glStateCache.setActiveTexture(0);
    glStateCache.setEnabled(GlStateCache::Capability::Blend, false);
}

TEST_F(HdrRender, FullSourceOpacityDrawsTheSourceItself) {
    ImageSource source;
    source.image = dotImage(255);
    source.ownFrameBuffer = true;
    Hdr3Node node;
    connect(node, source);
    start(node);
    setFloat(node, HdrNodeSlots::sourceOpacity, 1.0f);
    Target target;
    KyTest::GlCallCounter counter;
    node.render();
    EXPECT_EQ(source.contentCalls, 1);
    EXPECT_EQ(source.textureCalls, 0);
    EXPECT_EQ(counter.count("glDrawArrays"), 0u);
}

TEST_F(HdrRender, MissingTargetsAreMadeWhenDrawnAndAnEmptyViewportDrawsNothing) {
    ImageSource source;
    source.image = dotImage(255);
    Hdr3Node node;
    connect(node, source);
    node.initOnce(); // never activated: no targets yet
    {
        Target target;
        node.render();
        ASSERT_TRUE(node.level(0).texture);
        EXPECT_EQ(node.level(0).texture->width(), side);
        EXPECT_EQ(node.level(2).texture->width(), side / 4);
        EXPECT_TRUE(node.blurTarget(2).frameBuffer);
        EXPECT_FALSE(node.blurTarget(0).frameBuffer);
    }
    node.releaseResources();
    Target target;
    glStateCache.setViewport(0, 0, 0, 0);
    KyTest::GlCallCounter counter;
    node.render();
    EXPECT_EQ(counter.count("glDrawArrays"), 0u);
    EXPECT_FALSE(node.level(0).texture);
}

TEST_F(HdrRender, NodesOfOneLevelCountShareASetOthersNever) {
    auto first = std::make_unique<Hdr5Node>();
    auto second = std::make_unique<Hdr5Node>();
    Hdr4Node other;
    first->initOnce();
    second->initOnce();
    other.initOnce();
    EXPECT_EQ(first->shaders(), second->shaders());
    EXPECT_NE(first->shaders(), other.shaders());
    const std::weak_ptr<HdrShaders> shared = first->shaders();
    first.reset();
    EXPECT_FALSE(shared.expired());
    second.reset();
    EXPECT_TRUE(shared.expired());
    Hdr5Node later;
    later.initOnce();
    EXPECT_TRUE(later.shaders());
}

using ColorMapRender = KyTest::GlRenderTest;

TEST_F(ColorMapRender, OpacityPicksTheDirectThePatchedOrThePlainProgram) {
    // A black image through a map whose first texel is red: black, half red, red.
    const struct {
        float opacity;
        Rgba8 want;
    } cases[] = {{0.0f, {0, 0, 0, 255}}, {0.5f, {128, 0, 0, 255}}, {1.0f, {255, 0, 0, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        ImageSource source;
        source.image = image2d(side, side, [](int, int) { return Rgba8{0, 0, 0, 255}; });
        MapSource map({{255, 0, 0, 255}, {0, 0, 255, 255}});
        PostColorMap1dNode node;
        connect(node, source);
        ASSERT_TRUE(map.connect(node.input(1)->sink(0)));
        start(node);
        setFloat(node, ColorMapNodeSlots::opacity, c.opacity);
        Target target;
        KyTest::GlCallCounter counter;
        node.render();
        const ColorMapShaders& set = *node.shaders();
        const std::uint32_t want =
            c.opacity > 0.0f ? set.mapping(1, c.opacity).program->id() : set.direct().program->id();
        EXPECT_EQ(programsUsed(counter).front(), want);
        expectNear(pixelAt(side / 2, side / 2), c.want, 1);
        EXPECT_EQ(glStateCache.program, 0u);
        EXPECT_EQ(glStateCache.activeTexture, 0u);
    }
}

// Blend mode 1 blends the pass and switches blending back off, leaving its function set; the
// image is read from unit 0 whichever unit the caller left active.
TEST_F(ColorMapRender, BlendModeAndActiveUnitComeBack) {
    ImageSource source;
    source.image = image2d(side, side, [](int, int) { return Rgba8{0, 0, 0, 255}; });
    MapSource map({{255, 0, 0, 128}});
    PostColorMap1dNode node;
    connect(node, source);
    ASSERT_TRUE(map.connect(node.input(1)->sink(0)));
    start(node);
    setStatic(node, ColorMapNodeSlots::blendMode, 1);
    glStateCache.setActiveTexture(3);
    Target target;
    node.render();
    EXPECT_FALSE(glStateCache.isEnabled(GlStateCache::Capability::Blend));
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_SRC_ALPHA));
    EXPECT_EQ(glStateCache.blendDst, std::uint32_t(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(glStateCache.activeTexture, 3u);
    // The map's red with the image's alpha (1) drawn over black.
    expectNear(pixelAt(5, 5), Rgba8{255, 0, 0, 255}, 1);
    glStateCache.setActiveTexture(0);
}

TEST_F(ColorMapRender, OneToThreeMapsPickTheValueOrTheComponentPass) {
    ImageSource source;
    source.image = image2d(side, side, [](int, int) { return Rgba8{0, 0, 0, 255}; });
    MapSource red({{255, 0, 0, 255}});
    MapSource green({{0, 255, 0, 255}});
    MapSource blue({{0, 0, 255, 255}});
    MapSource* maps[] = {&red, &green, &blue};
    PostColorMap1dNode node;
    connect(node, source);
    start(node);
    // Each component takes its own channel of its own map.
    const Rgba8 wants[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
    for (std::uint32_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        if (count > 1) {
            ASSERT_TRUE(node.input(1)->addSink());
        }
        ASSERT_TRUE(maps[count - 1]->connect(node.input(1)->sink(count - 1)));
        Target target;
        KyTest::GlCallCounter counter;
        node.render();
        const std::size_t file = count < 3 ? 1 : 0;
        EXPECT_EQ(programsUsed(counter).front(), node.shaders()->mapping(file, 1.0f).program->id());
        expectNear(pixelAt(3, 3), wants[count - 1], 1);
    }
}

// Inner map red, outer map blue, each one texel: red at the centre, blue from the radius (a
// quarter of the height, 16 pixels) on.
template <class Radial, class Map> void expectRadialMaps() {
    ImageSource source;
    source.image = image2d(side, side, [](int, int) { return Rgba8{0, 0, 0, 255}; });
    Map inner({{255, 0, 0, 255}});
    Map outer({{0, 0, 255, 255}});
    Radial node;
    connect(node, source);
    ASSERT_TRUE(inner.connect(node.input(1)->sink(0)));
    ASSERT_TRUE(outer.connect(node.input(1)->sink(1)));
    start(node);
    KyTest::TextureTarget target(side, side);
    node.render();
    expectNear(pixelAt(side / 2, side / 2), Rgba8{255, 0, 0, 255}, 8);
    expectNear(pixelAt(2, 2), Rgba8{0, 0, 255, 255}, 1);
    expectNear(pixelAt(side / 2 + 20, side / 2), Rgba8{0, 0, 255, 255}, 1);
}

TEST_F(ColorMapRender, RadialNodesMixTheirMapsByTheDistanceFromTheCentre) {
    expectRadialMaps<RadialColorMap1dNode, MapSource>();
    expectRadialMaps<RadialColorMap3dNode, CubeMapSource>();
}

TEST_F(ColorMapRender, AnUnconnectedImageDrawsNothingAndChangesNoState) {
    PostColorMap3dNode node;
    start(node);
    Target target;
    KyTest::GlCallCounter counter;
    node.render();
    EXPECT_EQ(counter.total(), 0u);
}

} // namespace

} // namespace hdr_color_map_render_test
