// The full-screen pass nodes on the driver, at 64 x 64: the colour mask adds a tinted texture,
// the fade covers and replaces, "post.full" blends as its props say, pixelate shows blocks and
// holds, the spin blur averages, the TV static passes an image through, and the GL state each
// leaves behind.

#include "effect/core/graph/node_impl.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/color_alpha_property.h"
#include "effect/core/properties/color_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/streams/shader_sources.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/full_screen_quad.h"
#include "effect/nodes/post/generic_post_node.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "effect/nodes/post/pixelate_node.h"
#include "effect/nodes/post/spin_blur_node.h"
#include "effect/nodes/post/static_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_formats.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"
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

namespace pass_nodes_render_test {

using namespace Kyed::Effect;
using KyTest::Rgba8;
using PostTest::image2d;
using PostTest::ImageSource;
using PostTest::setFloat;
using PostTest::setStatic;
using PostTest::start;

namespace {

// Renders each pass node into a 64 x 64 texture and compares the pixels, the calls or the GL state
// with expected values. Fill and Picture stand in for drawings, PaintProgram for a shader source
// and ImageSource for a texture; counters in the sources tell whether a node asked them for
// anything. A test connects its sources, starts the node where it needs resources, and has a
// Target in place before it renders, because the pixels are read back from there. Sources, nodes
// and tests share the global glStateCache, so what one of them sets is still in force for the
// next.
constexpr int side = 64;

// A drawing that clears the colour buffer to its colour.
class Fill : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                             Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "fill"; }
    void render() override {
        // The count lets a test prove that a node skipped its input, as pixelate does while it
        // holds.
        ++renders;
        // Setting the colour through the cache keeps its record in step with the driver. The
        // colour is not put back, so the state test below has to leave the clear colour out of its
        // comparison.
        glStateCache.setClearColor4f(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    float r = 0, g = 0, b = 0;
    int renders = 0;
};

// A drawing of its texture over the viewport, through the fixed-function pipeline.
class Picture : public NodeImpl<DrawSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "picture"; }
    void render() override {
        // The earlier binding is kept and restored at the end, so a node that draws this input
        // finds its own texture bound as before.
        const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_2D);
        glStateCache.bindTexture(GL_TEXTURE_2D, image->id());
        glStateCache.setTexture2dEnabled(true);
        Util::drawFullScreenQuad();
        glStateCache.setTexture2dEnabled(false);
        glStateCache.bindTexture(GL_TEXTURE_2D, saved);
    }
    std::shared_ptr<Ky::Texture> image;
};

// A program source with a program that paints one colour over the quad of "post.full".
class PaintProgram : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    PaintProgram() {
        linked = Ky::Program::create();
        for (const auto& [type, text] : {std::pair{GL_VERTEX_SHADER, vertexText},
                                         std::pair{GL_FRAGMENT_SHADER, fragmentText}}) {
            auto shader = Ky::Shader::create(type);
            shader->setSource(text);
            shader->compile();
            linked->addShader(shader);
        }
        // GL applies an attribute binding at the next link, so this has to come before link();
        // afterwards it would have no effect on the linked program.
        linked->bindAttribLocation(0, "a_vertex");
        linked->link();
    }
    const char* label() const override { return "paint"; }
    std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t*) override {
        // Kept so that a test can check which texture unit the node offers first. The program
        // samples no texture, so the unit has no influence on the picture.
        firstUnitAsked = firstUnit;
        glStateCache.useProgram(linked->id());
        return linked;
    }
    std::shared_ptr<Ky::Program> program() override { return linked; }

    std::shared_ptr<Ky::Program> linked;
    std::uint32_t firstUnitAsked = 0;

private:
    // Positions pass through as clip coordinates without any matrix, so a quad from -1 to 1 fills
    // the viewport whatever projection is set.
    static constexpr const char* vertexText = R"(#version 110
attribute vec2 a_vertex;
attribute vec2 a_tex_coord;
varying vec2 v_tex_coord;
void main() {
    v_tex_coord = a_tex_coord;
    gl_Position = vec4(a_vertex, 0.0, 1.0);
})";
    // Blue steps from 0 to 1 halfway across, so one pixel on each side shows that the texture
    // coordinates reach the shader. Red and green are the same everywhere.
    static constexpr const char* fragmentText = R"(#version 110
varying vec2 v_tex_coord;
void main() {
    gl_FragColor = vec4(0.25, 0.5, v_tex_coord.x > 0.5 ? 1.0 : 0.0, 1.0);
})";
};

std::shared_ptr<Ky::Texture> uniformImage(Rgba8 colour) {
    return image2d(side, side, [colour](int, int) { return colour; });
}

// Red carries x and green carries y, so no two pixels of the image are alike. The largest
// coordinate is 63, and 63 * 4 = 252 still fits a byte; a side above 64 would make the values wrap
// and repeat.
Rgba8 pattern(int x, int y) {
    return Rgba8{std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t((x ^ y) * 4), 255};
}

// Plugs the source into the first sink of the input, which must exist already. A failed
// ASSERT_TRUE returns from this helper only, and the calling test runs on.
void connect(Node& node, std::uint32_t input, Node& source) {
    ASSERT_TRUE(source.connect(node.input(input)->sink(0)));
}

// A render target that starts with a known colour. The base class is constructed first, so the
// clear in the body reaches the new target. The colour also stays behind as the current clear
// colour.
class Target : public KyTest::TextureTarget {
public:
    explicit Target(float r = 0, float g = 0, float b = 0) : TextureTarget(side, side) {
        glStateCache.setClearColor4f(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Compares red, green and blue only; the alpha of an expected value is not checked. The tolerance
// takes up rounding, such as 0.25 * 255 = 63.75 stored as 64.
void expectNear(Rgba8 got, Rgba8 want, int tolerance) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << got << " against " << want;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << got << " against " << want;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << got << " against " << want;
}

using PassNodesRender = KyTest::GlRenderTest;

TEST_F(PassNodesRender, AWhiteMaskAddsTheTextureAndTheDefaultAddsNothing) {
    ImageSource source;
    source.image = uniformImage({64, 32, 16, 255});
    PaintProgram paint;
    for (bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "default");
        ColorMaskNode node;
        connect(node, 0, source);
        if (white)
            dynamic_cast<AbstractColorProp&>(*node.dynamicProp(0)).setRgb({1, 1, 1});
        Target target(0.25f, 0.25f, 0.25f);
        // A foreign program is left in use before the draw. If the mask drew with it, green would
        // come from the program's constant 0.5 and miss the expected value.
        glStateCache.useProgram(paint.linked->id()); // not used by the mask
        node.render();
        glStateCache.useProgram(0);
        // The mask colour scales the texture before it is added to the target, which holds 0.25,
        // stored as 64. White gives 64 + 64 = 128, 32 + 64 = 96 and 16 + 64 = 80; the default
        // leaves 64 in each channel.
        const Rgba8 want = white ? Rgba8{128, 96, 80, 255} : Rgba8{64, 64, 64, 255};
        for (auto [x, y] : {std::pair{0, 0}, {63, 63}, {30, 40}})
            expectNear(KyTest::readPixel(x, y), want, 1);
    }
}

// Covers two paths of the fade. At half opacity it draws input 0 and blends its colour over it; at
// full opacity, with a source on input 1 that has its own frame buffer, it only has that source
// render its content.
TEST_F(PassNodesRender, FadeHalfCoversItsDrawingAndFullyDrawsAFrameBufferSourceOnly) {
    Fill fill;
    fill.r = 1;
    FadeNode half;
    connect(half, 0, fill);
    dynamic_cast<AbstractColorProp&>(*half.dynamicProp(0)).setRgba({0, 0, 1, 0.5f});
    Target target;
    half.render();
    // Blue at alpha 0.5 over red leaves half of each: 255 * 0.5 is about 128 in both channels.
    expectNear(KyTest::readPixel(10, 10), {128, 0, 128, 255}, 2);
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_SRC_ALPHA)); // the function stays as set
    EXPECT_FALSE(glStateCache.isBlendEnabled());

    FadeNode full;
    Fill untouched;
    connect(full, 0, untouched);
    ImageSource source;
    source.ownFrameBuffer = true;
    source.image = uniformImage({1, 2, 3, 255});
    // The connect helper takes sink 0 of the input, so the sink is added before the call.
    full.input(1)->addSink();
    connect(full, 1, source);
    dynamic_cast<AbstractColorProp&>(*full.dynamicProp(0)).setRgba({1, 1, 1, 1});
    full.render();
    // The source renders into its own frame buffer, so its texture is not asked for, and the
    // drawing on input 0 is skipped as well.
    EXPECT_EQ(source.contentCalls, 1);
    EXPECT_EQ(source.textureCalls, 0);
    EXPECT_EQ(untouched.renders, 0);
}

TEST_F(PassNodesRender, PostBlendsOnlyWhenItsPropsAskAndSharesOneQuad) {
    PaintProgram paint;
    GenericPostProcFullNode node;
    connect(node, 0, paint);
    start(node);
    GenericPostProcFullNode second;
    // The second node is initialised but never activated, which is enough for it to reach the data
    // that nodes of this class share.
    second.initOnce();
    EXPECT_EQ(second.sharedData(), node.sharedData());
    ASSERT_TRUE(node.sharedData()->buffer);

    // The defaults keep the caller's additive blend.
    Target target(0.5f, 0, 0);
    glStateCache.setBlendFunc(GL_ONE, GL_ONE);
    glStateCache.setBlendEnabled(true);
    node.render();
    // Red is 0.5 + 0.25 = 0.75, or 191 of 255, and green is 0 + 0.5, or 128. Pixel 5 lies left of
    // the shader's blue step and pixel 60 right of it.
    expectNear(KyTest::readPixel(5, 5), {191, 128, 0, 255}, 1);
    expectNear(KyTest::readPixel(60, 5), {191, 128, 255, 255}, 1);
    // The program is offered units from 1 upwards, which keeps unit 0 out of its range.
    EXPECT_EQ(paint.firstUnitAsked, 1u);
    EXPECT_TRUE(glStateCache.isBlendEnabled());
    // With blending off beforehand, the glEnable looked for below can only come from the node.
    glStateCache.setBlendEnabled(false);

    // (ONE, ZERO, SUBTRACT) still switches blending on, with that equation, for the draw.
    setStatic(node, GenericPostProcFullNodeSlots::blendEquation, GL_FUNC_SUBTRACT);
    {
        // Records the GL calls of the single render in this block, because pixels alone would not
        // show the order in which blending and the draw were issued.
        KyTest::GlCallCounter counter;
        node.render();
        // The position of the first call of the name with the first argument; -1 when none.
        const auto position = [&counter](const char* name, double argument) {
            const std::vector<KyTest::GlCall>& calls = counter.calls();
            for (std::size_t i = 0; i < calls.size(); ++i) {
                // Arguments are compared as doubles, which hold GL enum values exactly. The check
                // for an empty list comes first because args[0] exists only for calls that take
                // arguments.
                if (calls[i].name == name && !calls[i].args.empty() && calls[i].args[0] == argument)
                    return long(i);
            }
            return -1L;
        };
        const long draw = position("glDrawArrays", GL_QUADS);
        ASSERT_GE(draw, 0);
        // A missing call has position -1, which would pass the "before the draw" check, so each
        // position is first required to be at least 0.
        EXPECT_GE(position("glEnable", GL_BLEND), 0);
        EXPECT_LT(position("glEnable", GL_BLEND), draw);
        EXPECT_GE(position("glBlendEquation", GL_FUNC_SUBTRACT), 0);
        EXPECT_LT(position("glBlendEquation", GL_FUNC_SUBTRACT), draw);
    }
    // Both settings last for the draw only: afterwards blending is off, as the caller left it, and
    // the equation is addition again.
    EXPECT_FALSE(glStateCache.isBlendEnabled());
    EXPECT_EQ(glStateCache.blendEquation, std::uint32_t(GL_FUNC_ADD));
}

TEST_F(PassNodesRender, PixelateShowsBlocksAndHoldsUntilTheAmountChanges) {
    Picture picture;
    picture.image = image2d(side, side, pattern);
    Fill fill;
    PixelateNode node;
    connect(node, 0, picture);
    Target target;
    start(node);
    setFloat(node, PixelateNodeSlots::amount, 0.5f);
    node.render();
    // An amount of 0.5 captures the 64 pixels at a width of 16, so each captured texel is shown as
    // a block of 64 / 16 = 4 pixels.
    EXPECT_EQ(node.captureWidth(), 16);
    const std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, side, side);
    int distinct = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Integer division finds the first pixel of the block: x = 10 gives 10 / 4 * 4 = 8.
            // Each pixel must equal that corner exactly.
            const Rgba8 corner = pixels[std::size_t(y / 4 * 4) * side + x / 4 * 4];
            ASSERT_EQ(pixels[std::size_t(y) * side + x], corner) << x << ", " << y;
            // Counts the block corners that differ from the block to their left, at most 16 * 15 =
            // 240. Without this count, one flat colour over the whole target would pass the
            // equality check above.
            distinct += x % 4 == 0 && y % 4 == 0 && x > 0 &&
                        !(corner == pixels[std::size_t(y) * side + x - 4]);
        }
    }
    EXPECT_GT(distinct, 100);

    node.setActive(false);

    // Hold: the next frames show the first capture, whatever the input would draw now.
    PixelateNode holding;
    connect(holding, 0, fill);
    start(holding);
    setFloat(holding, PixelateNodeSlots::amount, 0.5f);
    dynamic_cast<IntPropBase&>(*holding.dynamicProp(PixelateNodeSlots::hold)).setValue(1);
    fill.r = 1;
    holding.render();
    fill.r = 0;
    fill.g = 1;
    // Clears the mark of the previous render, so the node has to work again. The count of one
    // below is then due to the hold and not to a node that was already evaluated.
    holding.setEvaluated(false);
    holding.render();
    EXPECT_EQ(fill.renders, 1);
    expectNear(KyTest::readPixel(30, 30), {255, 0, 0, 255}, 1);
    // A change of the amount captures again.
    setFloat(holding, PixelateNodeSlots::amount, 0.25f);
    // The change is flagged by hand, because setFloat only sets the value, whereas setStatic also
    // calls staticPropChanged on the node.
    holding.setPropsChanged(true);
    holding.setEvaluated(false);
    holding.render();
    EXPECT_EQ(fill.renders, 2);
    expectNear(KyTest::readPixel(30, 30), {0, 255, 0, 255}, 1);
    holding.setActive(false);
}

// Drivers that cannot draw into a luminance format get its colour counterpart; either way the
// target is complete and captures.
TEST_F(PassNodesRender, PixelateCapturesInALuminanceFormatAndSkipsAnEmptyViewport) {
    PixelateNode node;
    // The format is chosen before start, since activation creates the capture texture.
    setStatic(node, PixelateNodeSlots::format, GL_LUMINANCE);
    Target target;
    Fill red;
    red.r = 1;
    connect(node, 0, red);
    start(node);
    ASSERT_TRUE(node.target().texture);
    setFloat(node, PixelateNodeSlots::amount, 0.5f);
    node.render();
    EXPECT_EQ(red.renders, 1);
    const std::uint32_t format = node.target().texture->internalFormat();
    // A luminance texture keeps the red value and returns it in all three colour channels, so red
    // comes back as white. A colour format returns plain red.
    expectNear(KyTest::readPixel(7, 7),
               Ky::isLuminanceFormat(format) ? Rgba8{255, 255, 255, 255} : Rgba8{255, 0, 0, 255},
               1);
    node.setActive(false);
    // Frees sink 0 so that the next source can be connected to it.
    node.input(0)->sink(0)->detach();

    // Activation under an empty viewport creates no capture texture, and render must then return
    // without drawing the input.
    glStateCache.setViewport(0, 0, 0, 0);
    Fill fill;
    connect(node, 0, fill);
    node.setActive(true);
    EXPECT_FALSE(node.target().texture);
    setFloat(node, PixelateNodeSlots::amount, 0.5f);
    node.render();
    EXPECT_EQ(fill.renders, 0);
    node.setActive(false);
}

TEST_F(PassNodesRender, SpinWithoutMatricesOrAspectIsTheTextureTimesTheStrength) {
    ImageSource source;
    source.image = uniformImage({200, 100, 50, 255});
    SpinBlur2Node node;
    connect(node, 0, source);
    setStatic(node, SpinBlur2NodeSlots::aspectCorrection, 0);
    start(node);
    // Half strength is expected to give 200 * 0.5 = 100, 100 * 0.5 = 50 and 50 * 0.5 = 25, so the
    // minus sign must not darken the picture to black.
    setFloat(node, SpinBlur2NodeSlots::strength, -0.5f);
    Target target;
    glStateCache.setActiveTexture(3); // the image still reaches unit 0
    node.render();
    glStateCache.setActiveTexture(0);
    expectNear(KyTest::readPixel(20, 20), {100, 50, 25, 255}, 2);
}

TEST_F(PassNodesRender, StaticWithoutNoiseOrOffsetsShowsTheImage) {
    ImageSource source;
    source.image = image2d(side, side, pattern);
    StaticNode node;
    connect(node, 0, source);
    start(node);
    setFloat(node, StaticNodeSlots::noiseOpacity, 0.75f); // no noise texture: no effect
    Target target;
    node.render();
    // The image has to come through exactly, without a tolerance. Here 10 ^ 50 = 56, so the
    // expected pixel is (40, 200, 224).
    EXPECT_EQ(KyTest::readPixel(10, 50), pattern(10, 50));
    EXPECT_EQ(KyTest::readPixel(63, 0), pattern(63, 0));

    // From now on the source reports its own frame buffer. The one content call counted below
    // therefore belongs to the second render, as the first took the texture.
    source.ownFrameBuffer = true;
    node.render();
    EXPECT_EQ(source.contentCalls, 1);
}

// Apart from blending, which is off, these values differ from the GL defaults. A node that resets
// state to a default instead of restoring what it found is therefore caught.
void setCallerState() {
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setActiveTexture(2);
    glStateCache.setBlendEnabled(false);
    glStateCache.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glStateCache.setMatrixMode(GL_TEXTURE);
    glStateCache.setColor4f(0.5f, 0.25f, 1, 1);
}

TEST_F(PassNodesRender, EveryNodeLeavesTheStateAsFoundButBlendFunctionAndProjection) {
    ImageSource source;
    source.image = uniformImage({10, 20, 30, 255});
    PaintProgram paint;
    Fill fill;
    ColorMaskNode mask;
    connect(mask, 0, source);
    FadeNode fade;
    connect(fade, 0, fill);
    dynamic_cast<AbstractColorProp&>(*fade.dynamicProp(0)).setRgba({1, 1, 1, 0.5f});
    GenericPostProcFullNode post;
    connect(post, 0, paint);
    setStatic(post, GenericPostProcFullNodeSlots::depthTest, 1);
    // A destination factor of ONE makes the node blend, so it has blending state to put back after
    // its draw.
    setStatic(post, GenericPostProcFullNodeSlots::blendDestination, GL_ONE);
    PixelateNode pixelate;
    connect(pixelate, 0, fill);
    SpinBlur2Node spin;
    connect(spin, 0, source);
    StaticNode tv;
    connect(tv, 0, source);
    Target target;
    for (Node* node : std::vector<Node*>{&mask, &fade, &post, &pixelate, &spin, &tv}) {
        SCOPED_TRACE(node->label());
        start(*node);
        if (node->dynamicPropCount() > 0) {
            // Only a first property of float kind is set. The colours of the mask and the fade
            // fail the cast and stay as they are.
            if (auto* first = dynamic_cast<FloatPropBase*>(node->dynamicProp(0)))
                first->setValue(0.5f);
        }
        // Comes after start, so that changes made while starting are not counted, and before the
        // copy against which the render is measured.
        setCallerState();
        GlStateCache before = glStateCache;
        node->render();
        // What the nodes leave set: the blend function, the projection (not cached) and, for
        // the passes that change the clear colour through their input, the clear colour.
        glStateCache.setBlendFunc(before.blendSrc, before.blendDst);
        if (node == &mask)
            before.matrixMode = GL_MODELVIEW; // the mask leaves the model-view selected
        for (int i = 0; i < 4; ++i)
            before.clearColor[i] = glStateCache.clearColor[i];
        // The first check compares the cache with its copy from before the render. The second
        // compares the cache with the driver, so a node that changes GL behind the cache is caught
        // too.
        EXPECT_EQ(KyTest::differencesBetween(glStateCache, before), std::vector<std::string>());
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
        node->setActive(false);
    }
}

} // namespace

} // namespace pass_nodes_render_test
