// The blur nodes on the driver, at 64 x 64: exact copies at radius 0, symmetric blurs, the custom
// and alpha blending of the full-screen blur, the bypass of frame-buffer sources, the sharp disc
// of the focal blur, the once-per-frame cube blur with its target, and the GL state they leave.

#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/nodes/post/gl/post_render_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace blur_nodes_render_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using namespace PostTest;

namespace {

// An image of this size drawn over a whole target puts one texel on each pixel, which lets the
// tests name pixels by texel coordinates.
constexpr int side = 64;

// The smallest possible input for a cube blur: no properties and no inputs of its own. It hands
// out whatever the public member holds at that moment, null included, so a test can swap or drop
// the cube map between two frames.
class CubeSource : public NodeImpl<TextureCubeSource, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "cube"; }
    std::shared_ptr<Ky::Texture> texture() override { return cube; }
    std::shared_ptr<Ky::Texture> cube;
};

Rgba8 checker(int x, int y) {
    // Black and white cover equal areas, so a proper blur pulls each texel towards the middle,
    // about 128. The tests take values strictly between 40 and 215 as blurred.
    return (x + y) % 2 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
}

// Blurring one colour gives the same colour, so tests that use this image can work out the blended
// result without knowing the kernel's weights.
std::shared_ptr<Ky::Texture> uniformImage(Rgba8 colour) {
    return image2d(side, side, [colour](int, int) { return colour; });
}

// A cube map `width` wide whose faces are a checkerboard.
std::shared_ptr<Ky::Texture> checkerCube(int width) {
    auto cube =
        Ky::Texture::createCube(GL_RGBA8, width, width, KyTest::nearestTextureParams(), false);
    // One face in rows, x running fastest as glTexSubImage2D reads them. The same bytes go to each
    // of the six faces.
    std::vector<Rgba8> bytes;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x)
            bytes.push_back(checker(x, y));
    }
    // The binding goes through the cache and is put back afterwards, so the cache keeps matching
    // GL and the state comparisons see no trace of this helper.
    const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP);
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, cube->id());
    // The six face targets are consecutive enum values from GL_TEXTURE_CUBE_MAP_POSITIVE_X on, so
    // adding the index selects the face.
    for (GLenum face = 0; face < 6; ++face) {
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, width, width, GL_RGBA,
                        GL_UNSIGNED_BYTE, bytes.data());
    }
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, saved);
    return cube;
}

// The pixels of one face of a cube map.
std::vector<Rgba8> facePixels(const std::shared_ptr<Ky::Texture>& cube, std::uint32_t face) {
    // A texture can't be read with glReadPixels directly, so the face is attached to a frame
    // buffer of its own. That one lives only in this function, and the caller's is bound again
    // before it is destroyed. The face is passed as its GL enum, not as an index.
    auto frameBuffer = Ky::FrameBuffer::create();
    frameBuffer->attachColorCubeFace(0, cube, face, 0);
    const std::uint32_t saved = glStateCache.drawFramebuffer;
    glStateCache.bindFramebuffer(frameBuffer->id());
    std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, cube->width(), cube->height());
    glStateCache.bindFramebuffer(saved);
    return pixels;
}

// A 64 x 64 target cleared to a colour.
class Target : public KyTest::TextureTarget {
public:
    explicit Target(float r = 0, float g = 0, float b = 0, float a = 1)
        : TextureTarget(side, side) {
        // The base class has to have its frame buffer bound by now, since the clear goes to the
        // current one. The clear colour stays changed afterwards.
        glStateCache.setClearColor4f(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

using BlurNodesRender = KyTest::GlRenderTest;

TEST_F(BlurNodesRender, RadiusZeroCopiesTheImageExactlyIntoItsRectangle) {
    ImageSource source;
    // 32 texels fall on half of 64 pixels, so the copy is one to one. Red and green encode column
    // and row, which exposes a shift or a flip. Texel (5, 3) is {40, 24, 42}, expected at pixel
    // (21, 19). The largest values, 31 * 8 = 248 and 31 * 7 = 217, still fit a byte.
    source.image = image2d(32, 32, [](int x, int y) {
        return Rgba8{std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t((x ^ y) * 7), 255};
    });
    // The radius is left at its default, which this test relies on being zero.
    GaussianBlurNode node;
    connect(node, source);
    start(node);
    setFloat(node, BlurNodeSlots::left, 0.25f);
    setFloat(node, BlurNodeSlots::bottom, 0.25f);
    setFloat(node, BlurNodeSlots::width, 0.5f);
    setFloat(node, BlurNodeSlots::height, 0.5f);
    Target target;
    node.render();
    const std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            const Rgba8 want = inside
                                   ? Rgba8{std::uint8_t((x - 16) * 8), std::uint8_t((y - 16) * 8),
                                           std::uint8_t(((x - 16) ^ (y - 16)) * 7), 255}
                                   : Rgba8{0, 0, 0, 255};
            ASSERT_EQ(pixels[std::size_t(y) * side + x], want) << x << ", " << y;
        }
    }
    EXPECT_FALSE(node.passes().frameBuffer()); // a copy needs no work targets
}

TEST_F(BlurNodesRender, AWhiteLineBlursSymmetrically) {
    ImageSource source;
    source.image = image2d(side, side, [](int x, int) {
        return x == 32 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
    });
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "gauss");
        std::unique_ptr<FullBlurNode> node;
        if (box)
            node = std::make_unique<FullBoxBlurNode>();
        else
            node = std::make_unique<FullGaussianBlurNode>();
        connect(*node, source);
        start(*node);
        // With scaling on, the small height of 64 would shrink the blur and the pixel distances
        // checked below would no longer hold.
        setStatic(*node, FullBlurNodeSlots::scaleWithHeight, false);
        setFloat(*node, FullBlurNodeSlots::radius, 3);
        Target target;
        node->render();
        // Any row would do: the columns are uniform, so the vertical blur leaves the line
        // unchanged and only the horizontal one shows. With radius 3 the light reaches pixel 35,
        // three from the line, while pixel 28, four away, stays black.
        const std::vector<Rgba8> row = KyTest::readPixels(0, 20, side, 1);
        EXPECT_GE(row[32].r, row[35].r); // equal in the box
        EXPECT_GT(row[32].r, row[36].r);
        EXPECT_GT(row[35].r, 0);
        for (int k = 1; k <= 6; ++k)
            EXPECT_NEAR(row[32 - k].r, row[32 + k].r, 1) << k;
        EXPECT_EQ(row[28].r, 0);
    }
}

TEST_F(BlurNodesRender, CustomBlendAddsAndAlphaBeatsIt) {
    ImageSource source;
    // The target starts at about {128, 64, 64, 255}. Adding gives 64 + 128 = 192, 128 + 64 = 192
    // and 32 + 64 = 96, with alpha held at 255. For the alpha case the weight is 128 / 255, about
    // 0.502: red is 255 * 0.502 + 128 * 0.498 = 192, and alpha is 128 * 0.502 + 255 * 0.498 = 191.
    const struct {
        const char* what;
        bool alpha;
        Rgba8 image;
        Rgba8 want;
        std::uint32_t blendSrc;
        std::uint32_t blendDst;
    } cases[] = {
        // Custom (ONE, ONE, ADD) adds the image.
        {"custom", false, {64, 128, 32, 255}, {192, 192, 96, 255}, GL_ONE, GL_ONE},
        // The alpha flag blends by the image's alpha, whatever the custom blend says.
        {"alpha",
         true,
         {255, 255, 255, 128},
         {192, 160, 160, 191},
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source.image = uniformImage(c.image);
        FullGaussianBlurNode node;
        connect(node, source);
        setStatic(node, FullBlurNodeSlots::alpha, c.alpha);
        setStatic(node, FullBlurNodeSlots::customBlend, true);
        start(node);
        setFloat(node, FullBlurNodeSlots::radius, 2);
        Target target(0.5f, 0.25f, 0.25f, 1);
        // A function neither case expects, so the values checked after the draw can only have been
        // set by the node.
        glStateCache.setBlendFunc(GL_ZERO, GL_ZERO);
        node.render();
        expectNear(KyTest::readPixel(30, 30), c.want, 2);
        EXPECT_FALSE(glStateCache.isBlendEnabled());
        EXPECT_EQ(glStateCache.blendSrc, c.blendSrc); // the blend function stays as set
        EXPECT_EQ(glStateCache.blendDst, c.blendDst);
    }
}

// The bypass takes a source with its own frame buffer and a blur with no effect: radius 0, or for
// the full-screen blur also a source opacity of 1 or more. The image blur never takes it in these
// cases; even at radius 0 it reads the texture.
TEST_F(BlurNodesRender, AFrameBufferSourceDrawsItselfUnreadWhenNothingWouldBlur) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<Node>()> make;
        float radius;
        float opacity; // of the full-screen blur
        bool bypass;
    } cases[] = {
        {"full, radius 0", [] { return std::make_unique<FullGaussianBlurNode>(); }, 0, 0, true},
        {"full, opacity 1", [] { return std::make_unique<FullBoxBlurNode>(); }, 5, 1, true},
        {"full, opacity 2", [] { return std::make_unique<FullBoxBlurNode>(); }, 5, 2, true},
        {"full, blurring", [] { return std::make_unique<FullBoxBlurNode>(); }, 5, 0.5f, false},
        {"focal, radius 0", [] { return std::make_unique<FocalBoxBlurNode>(); }, 0, 0, true},
        {"focal, blurring", [] { return std::make_unique<FocalBoxBlurNode>(); }, 2, 0, false},
        {"image, radius 0", [] { return std::make_unique<BoxBlurNode>(); }, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSource source;
        source.ownFrameBuffer = true;
        source.image = uniformImage({10, 20, 30, 255});
        const std::unique_ptr<Node> node = c.make();
        connect(*node, source);
        start(*node);
        // Slot 0 is the radius in each of these node classes, so one call serves them all.
        // Reordering a node's dynamic properties would break this.
        setFloat(*node, 0, c.radius);
        // Only the full-screen blurs have a source opacity. For the others the slot number would
        // mean a different property or none.
        if (dynamic_cast<FullBlurNode*>(node.get()))
            setFloat(*node, FullBlurNodeSlots::sourceOpacity, c.opacity);
        Target target;
        node->render();
        // The source is asked for its content or for its texture, never for both. On the bypass
        // the target keeps its clear colour, which shows that the node draws nothing of its own.
        EXPECT_EQ(source.contentCalls, c.bypass ? 1 : 0);
        EXPECT_EQ(source.textureCalls, c.bypass ? 0 : 1);
        if (c.bypass)
            EXPECT_EQ(KyTest::readPixel(5, 5), (Rgba8{0, 0, 0, 255}));
        else
            expectNear(KyTest::readPixel(5, 5), {10, 20, 30, 255}, 1);
    }
}

TEST_F(BlurNodesRender, TheFocalDiscStaysSharp) {
    ImageSource source;
    source.image = image2d(side, side, checker);
    FocalGaussianBlurNode node;
    connect(node, source);
    setStatic(node, FocalBlurNodeSlots::scaleWithHeight, false);
    start(node);
    setFloat(node, FocalBlurNodeSlots::radius, 2);
    auto& centre =
        dynamic_cast<VectorPropBase<2>&>(*node.dynamicProp(FocalBlurNodeSlots::focusCentre));
    // Fractions of the viewport: 0.25 * 64 = 16 and 0.75 * 64 = 48.
    centre.setValue({0.25f, 0.75f});
    Target target;
    node.render();
    const std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, side, side);
    // Sharp within half the focus radius (8 pixels) of (16, 48), blurred beyond 16 pixels.
    for (int y = 44; y < 52; ++y) {
        // The farthest pixel centre of this square is 3.5 pixels off in x and y, about 5 from the
        // focus and well inside the sharp 8. The nearest point of the next loop, (40, 40), is
        // about 26 away and so past the 16 where the full blur begins.
        for (int x = 12; x < 20; ++x)
            EXPECT_EQ(pixels[std::size_t(y) * side + x], checker(x, y)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{48, 16}, std::pair{40, 40}, std::pair{10, 10}}) {
        const Rgba8 got = pixels[std::size_t(y) * side + x];
        EXPECT_GT(got.r, 40) << x << ", " << y;
        EXPECT_LT(got.r, 215) << x << ", " << y;
    }
}

// A cube blur over a checkerboard cube map, initialised and active.
struct CubeBlurSetup {
    // Declared before the node, so it is destroyed after it and the node never outlives the source
    // it is connected to.
    CubeSource source;
    CubeGaussianBlurNode node;

    explicit CubeBlurSetup(int width, float radius = 2) {
        source.cube = checkerCube(width);
        connect(node, source);
        start(node);
        setFloat(node, CubeBlurNodeSlots::radius, radius);
    }
};

TEST_F(BlurNodesRender, ACubeIsBlurredOncePerFrameWhateverTheConsumers) {
    CubeBlurSetup setup(32);
    KyTest::GlCallCounter counter;
    // The first call in a frame does the blur and sets the evaluated flag. While the flag stands,
    // further calls return the same cube map without a single GL call; clearing it makes the next
    // call blur again, into the same target.
    const std::shared_ptr<Ky::Texture> first = setup.node.texture();
    ASSERT_TRUE(first);
    EXPECT_NE(first, setup.source.cube);
    EXPECT_GT(counter.total(), 0u);
    EXPECT_TRUE(setup.node.isEvaluated());
    counter.clear();
    EXPECT_EQ(setup.node.texture(), first); // the second consumer of the frame
    EXPECT_EQ(counter.total(), 0u);
    setup.node.setEvaluated(false); // the next frame
    EXPECT_EQ(setup.node.texture(), first);
    EXPECT_GT(counter.total(), 0u);
    // The faces are blurred: no texel is black or white any more.
    for (const Rgba8& texel : facePixels(first, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)) {
        EXPECT_GT(texel.r, 40);
        EXPECT_LT(texel.r, 215);
    }
}

TEST_F(BlurNodesRender, ACubeWithoutBlurOrSourceOrTexture) {
    CubeBlurSetup setup(32, 0);
    // With nothing to blur the node passes its input on and leaves the evaluated flag alone, so a
    // radius set later in the same frame still takes effect, as the next lines show.
    EXPECT_EQ(setup.node.texture(), setup.source.cube); // radius 0: the input itself
    EXPECT_FALSE(setup.node.isEvaluated());
    setFloat(setup.node, CubeBlurNodeSlots::radius, 1);
    const auto blurred = setup.node.texture();
    setup.node.setEvaluated(false);
    // A second reference keeps the cube map alive after the reset, so only the source's answer
    // changes and no texture is deleted in between.
    const auto input = setup.source.cube;
    setup.source.cube.reset(); // an input without a texture: the last blurred cube map
    EXPECT_EQ(setup.node.texture(), blurred);
    EXPECT_TRUE(setup.node.isEvaluated());
    CubeBoxBlurNode unconnected;
    start(unconnected);
    EXPECT_FALSE(unconnected.texture());
}

TEST_F(BlurNodesRender, TheCubeTargetFollowsTheInputsPowerOfTwoSize) {
    // 300 isn't a power of two and the target becomes 256 wide, not 512; an input of 512 keeps its
    // size.
    CubeBlurSetup setup(300);
    const auto first = setup.node.texture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 256);
    EXPECT_EQ(first->height(), 256);
    setup.node.setEvaluated(false);
    EXPECT_EQ(setup.node.texture(), first); // unchanged: kept
    setup.source.cube = checkerCube(512);
    setup.node.setEvaluated(false);
    const auto second = setup.node.texture();
    ASSERT_TRUE(second);
    // The first cube map is still held here, so the new one can't be mistaken for it by reusing
    // its address.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width(), 512);
}

TEST_F(BlurNodesRender, FilterPropertiesRebuildTheTargetAndMipmapsFollowTheMinFilter) {
    CubeBlurSetup setup(32);
    // Each filter differs from the one before it, so each step is a real change. The list goes
    // from a mipmap filter to none and back, which shows the mipmaps being dropped and taken up
    // again.
    for (std::int32_t filter : {GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST}) {
        setStatic(setup.node, CubeBlurNodeSlots::minFilter, filter);
        EXPECT_FALSE(setup.node.blurred()); // dropped
        setup.node.setEvaluated(false);
        KyTest::GlCallCounter counter;
        ASSERT_TRUE(setup.node.texture());
        // One call builds the levels for the whole cube map, so the count is 1 and not 6.
        EXPECT_EQ(counter.count("glGenerateMipmapEXT"), filter == GL_NEAREST ? 0u : 1u) << filter;
    }
    setStatic(setup.node, CubeBlurNodeSlots::magFilter, GL_NEAREST);
    EXPECT_FALSE(setup.node.blurred());
    setup.node.setEvaluated(false);
    const auto cube = setup.node.texture();
    const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP);
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, cube->id());
    GLint mag = 0;
    // Asked of GL itself, since what matters is the parameter the rebuilt texture really has.
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &mag);
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, saved);
    EXPECT_EQ(mag, GL_NEAREST);
}

TEST_F(BlurNodesRender, CubeFacesDoNotPileUpUnderTheCallersBlending) {
    CubeBlurSetup setup(32);
    glStateCache.setBlendEnabled(true);
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    const auto cube = setup.node.texture();
    // Taken after the first frame. The same target is drawn into again each frame, so if the
    // caller's additive blending reached the face passes, every further frame would brighten it
    // and the comparison would fail.
    const std::vector<Rgba8> once = facePixels(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
    for (int frame = 0; frame < 3; ++frame) {
        setup.node.setEvaluated(false);
        setup.node.texture();
    }
    EXPECT_EQ(facePixels(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_Y), once);
    EXPECT_TRUE(glStateCache.isBlendEnabled());
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_ONE));
    glStateCache.setBlendEnabled(false);
}

// The caller's state, different from the defaults in the items a blur changes.
void setCallerState() {
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setActiveTexture(2);
    glStateCache.setBlendEnabled(false);
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    // Unlike the blend function, the equation has to come back: the custom blend draws with
    // addition, and the test makes no exception for it.
    glStateCache.setBlendEquation(GL_FUNC_SUBTRACT);
    glStateCache.setMatrixMode(GL_TEXTURE);
}

TEST_F(BlurNodesRender, EveryNodeLeavesTheStateAsFoundButTheBlendFunction) {
    ImageSource image;
    image.image = image2d(side, side, checker);
    CubeSource cubeSource;
    cubeSource.cube = checkerCube(32);
    GaussianBlurNode plain;
    FullBoxBlurNode full;
    FocalGaussianBlurNode focal;
    CubeBoxBlurNode cube;
    for (Node* node : std::initializer_list<Node*>{&plain, &full, &focal}) {
        connect(*node, image);
        start(*node);
        // Slot 0 is the radius in each of these three nodes. It has to be above zero, or they
        // would only copy and most of the state changes would not happen.
        setFloat(*node, 0, 2.5f);
    }
    setStatic(full, FullBlurNodeSlots::customBlend, true);
    setStatic(focal, FocalBlurNodeSlots::alpha, true);
    connect(cube, cubeSource);
    start(cube);
    setFloat(cube, CubeBlurNodeSlots::radius, 2);
    // Makes the cube blur build mipmaps too, so that the state this step touches is covered by the
    // comparison.
    setStatic(cube, CubeBlurNodeSlots::minFilter, GL_LINEAR_MIPMAP_LINEAR);
    Target target;
    // Comes after the setup, because starting the nodes and making the target change state
    // themselves.
    setCallerState();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"image", [&] { plain.render(); }},
        {"full, custom blend", [&] { full.render(); }},
        {"focal, alpha", [&] { focal.render(); }},
        {"cube", [&] { cube.texture(); }},
    };
    for (const auto& [what, draw] : cases) {
        SCOPED_TRACE(what);
        const GlStateCache before = glStateCache;
        draw();
        // The blend function is the one item a node may leave changed. Putting it back takes it
        // out of the comparison and gives the next case the same starting state.
        glStateCache.setBlendFunc(before.blendSrc, before.blendDst);
        EXPECT_EQ(KyTest::differencesBetween(glStateCache, before), std::vector<std::string>());
        // The first comparison trusts the cache; this one holds the cache against GL, so a change
        // made behind the cache's back is found as well.
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace

} // namespace blur_nodes_render_test
