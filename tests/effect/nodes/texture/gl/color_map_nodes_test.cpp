// The colour-map nodes on a real context: the texels baked from a test colour function, the
// single sample, and which changes keep or replace the GL texture.

#include "base/allocation.h"
#include "base/colour_space.h"
#include "effect/core/graph/node_impl.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace color_map_nodes_test {

using namespace Kyed::Effect;

namespace {

// f(c) = (0.25 + c.r / 2, c.g², 1 - c.b, c.a): every channel differs from its input.
class TestFunction : public NodeImpl<ColorFuncSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "test function"; }
    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        // Black gives (0.25, 0, 1) and white gives (0.75, 1, 0). For inputs from 0 to 1 the
        // results stay in that range, so a fixed-point format does not clamp them.
        return {0.25f + c.r / 2, c.g * c.g, 1 - c.b, c.a};
    }
};

// Only for one-dimensional textures: the buffer has room for width texels, while glGetTexImage
// writes the whole level. Texels of an sRGB format come back still encoded, without conversion to
// linear.
std::vector<Kyen::Rgba> texelsOf(const Ky::Texture& texture) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    std::vector<Kyen::Rgba> texels(std::size_t(texture.width()));
    glGetTexImage(texture.target(), 0, GL_RGBA, GL_FLOAT, texels.data());
    return texels;
}

// Asks GL and not the texture object, so it shows that the filter really reached the driver.
GLint minFilterOf(const Ky::Texture& texture) {
    ActiveTextureBindingGuard binding(texture.target(), texture.id());
    GLint filter = 0;
    glGetTexParameteriv(texture.target(), GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

class ColorMapNodes : public KyTest::GlTest {
protected:
    ColorMapNodes() { function.connect(node.input(0)->sink(0)); }

    // Setting the value alone does not tell the node; the flag is what makes it look at its
    // properties again at the next texture() call.
    void setEnum(std::uint32_t slot, std::int32_t value) {
        static_cast<EnumProp&>(*node.staticProp(slot)).setValue(value);
        node.setPropsChanged(true);
    }

    // Declared before the node on purpose of order: members are destroyed in reverse, so the
    // function outlives the node that is connected to it.
    TestFunction function;
    ColorMap1dNode node;
};

TEST_F(ColorMapNodes, TheDefaultRampHoldsTheEncodedFunction) {
    const std::shared_ptr<Ky::Texture> texture = node.texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->target(), std::uint32_t(GL_TEXTURE_1D));
    EXPECT_EQ(texture->internalFormat(), std::uint32_t(GL_SRGB));
    ASSERT_EQ(texture->width(), 64);
    const std::vector<Kyen::Rgba> texels = texelsOf(*texture);
    for (int i = 0; i < 64; ++i) {
        // Dividing by 63 and not by 64 puts the first texel at exactly 0 and the last at exactly
        // 1.
        const float t = float(i) / 63;
        // The format is sRGB, so the texels hold encoded values and the linear result must be
        // encoded before comparing. The tolerance is half of one 8-bit step, plus a little for the
        // arithmetic.
        const Kyen::Rgba expected = linearToSrgb(function.apply({t, t, t, 1}));
        // Eight bits a channel.
        EXPECT_NEAR(texels[std::size_t(i)].r, expected.r, 0.5f / 255 + 1e-4f) << i;
        EXPECT_NEAR(texels[std::size_t(i)].g, expected.g, 0.5f / 255 + 1e-4f) << i;
        EXPECT_NEAR(texels[std::size_t(i)].b, expected.b, 0.5f / 255 + 1e-4f) << i;
    }
    // Baking must clear both flags, or each later call would bake again.
    EXPECT_FALSE(node.propsChanged() || node.inputsChanged());
}

TEST_F(ColorMapNodes, OneSampleHoldsTheFunctionAtBlack) {
    // A floating-point format stores the values without encoding or rounding to 8 bits, which
    // allows the exact comparisons below.
    setEnum(ColorMap1dNodeSlots::format, GL_RGB32F);
    node.samples().setValue(1);
    const std::shared_ptr<Ky::Texture> texture = node.texture();
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 1);
    const Kyen::Rgba texel = texelsOf(*texture)[0];
    // The usual i / (samples - 1) would be 0 / 0 for a single sample, so its position is settled
    // as black, giving (0.25, 0, 1).
    const Kyen::Rgba expected = function.apply({0, 0, 0, 1});
    EXPECT_EQ(texel.r, expected.r);
    EXPECT_EQ(texel.g, expected.g);
    EXPECT_EQ(texel.b, expected.b);
}

TEST_F(ColorMapNodes, ANewSizeReplacesTheTextureAndANewFilterKeepsIt) {
    const std::shared_ptr<Ky::Texture> first = node.texture();
    ASSERT_TRUE(first);
    EXPECT_EQ(node.texture(), first) << "nothing changed, nothing baked";

    setEnum(ColorMap1dNodeSlots::filter, GL_NEAREST);
    const std::shared_ptr<Ky::Texture> filtered = node.texture();
    EXPECT_EQ(filtered, first);
    // The pointer is unchanged, so the new filter must have been set on the existing texture.
    EXPECT_EQ(minFilterOf(*filtered), GL_NEAREST);

    node.samples().setValue(128);
    node.setPropsChanged(true);
    const std::shared_ptr<Ky::Texture> larger = node.texture();
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->width(), 128);
    // The first texture is still held here, so its id is in use and cannot have been given to the
    // new one.
    EXPECT_NE(larger->id(), first->id());
}

// Asked for its texture in every frame, the node looks upstream for changes without allocating;
// released and asked again (a scene shown again), it bakes anew from pooled memory.
TEST_F(ColorMapNodes, FramesAndABakeAfterAReleaseAllocateNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    // A count that did not move after a certain allocation means that the counter is not hooked
    // in, and every check below would pass without proving anything.
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";
    // A bake, a frame that looks upstream, a release and a bake again: the buffers grow.
    ASSERT_TRUE(node.texture());
    node.texture();
    node.releaseResources();
    ASSERT_TRUE(node.texture());
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint64_t before = totalAllocationCount();
        node.texture();
        EXPECT_EQ(totalAllocationCount(), before) << "frame " << frame;
    }
    // Taken before the release, so the release and the bake after it are both counted.
    const std::uint64_t before = totalAllocationCount();
    node.releaseResources();
    EXPECT_TRUE(node.texture());
    EXPECT_EQ(totalAllocationCount(), before) << "bake after a release";
}

TEST_F(ColorMapNodes, TheCubeSamplesRedGreenAndBlueInOrder) {
    ColorMap3dNode cube;
    cube.size().setValue(2);
    // No change flag is needed here, since the node has not baked anything yet.
    static_cast<EnumProp&>(*cube.staticProp(ColorMap3dNodeSlots::format)).setValue(GL_RGB32F);
    const std::shared_ptr<Ky::Texture> texture = cube.texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->depth(), 2);
    ActiveTextureBindingGuard binding(texture->target(), texture->id());
    // Two samples a side make 2 x 2 x 2 = 8 texels. Red runs fastest, then green, then blue, so
    // texel (r, g, b) is at r + 2g + 4b, and (1, 0, 1) is at 5.
    std::vector<Kyen::Rgba> texels(8);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_FLOAT, texels.data());
    // Texel (1, 0, 1) holds the unconverted colour (1, 0, 1, 1).
    const Kyen::Rgba texel = texels[1 + 4];
    EXPECT_EQ(texel.r, 1.0f);
    EXPECT_EQ(texel.g, 0.0f);
    EXPECT_EQ(texel.b, 1.0f);
}

} // namespace

} // namespace color_map_nodes_test
