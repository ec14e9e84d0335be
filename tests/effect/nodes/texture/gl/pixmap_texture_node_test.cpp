// The pixmap node on a real context, fed by a test pixel source: its clamped size, one upload a
// frame, freeze, the floats it uploads and its auxiliary texture.

#include "effect/nodes/texture/pixmap_texture_node.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_savers.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixmap_texture_node_test {

using namespace Kyed::Effect;

namespace {

// Fills the buffer it is given: pixel (x, y) = (x / 8, y / 8, 0.5, 1), auxiliary 0.25; counts
// its calls.
class TestPixels : public NodeImpl<PixelSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                   Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "test pixels"; }
    // Writes into the buffer it receives and hands the same one back, so the node must pass a
    // buffer whose colour plane is allocated for width * height pixels.
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override {
        ++calls;
        for (std::int32_t y = 0; y < buffer->height; ++y) {
            for (std::int32_t x = 0; x < buffer->width; ++x) {
                // Four floats a pixel, row by row: in a buffer 8 wide, pixel (1, 1) starts at 4 *
                // (1 * 8 + 1) = 36.
                float* p = buffer->color.get() + 4 * (y * buffer->width + x);
                p[0] = float(x) / 8;
                p[1] = float(y) / 8;
                p[2] = 0.5f;
                p[3] = 1;
                // The auxiliary plane is optional, since the node can be told to go without it; it
                // has one float a pixel.
                if (buffer->auxiliary)
                    buffer->auxiliary[std::size_t(y * buffer->width + x)] = 0.25f;
            }
        }
        return buffer;
    }
    int calls = 0;
};

class PixmapTextureNodeTest : public KyTest::GlTest {
protected:
    // Wires the source up before any test initialises or activates the node.
    PixmapTextureNodeTest() { source.connect(node.input(0)->sink(0)); }

    // Setting the values does not suffice here: the node is also told that its properties changed,
    // so that it takes them up at its next evaluation.
    void setSize(std::int32_t width, std::int32_t height) {
        static_cast<IntPropBase&>(*node.dynamicProp(PixmapTextureNodeSlots::width)).setValue(width);
        static_cast<IntPropBase&>(*node.dynamicProp(PixmapTextureNodeSlots::height))
            .setValue(height);
        node.setPropsChanged(true);
    }
    // What the renderer does between two frames.
    void nextFrame() { node.setEvaluated(false); }

    // Declared before the node, so it is destroyed after it and outlasts the connection.
    TestPixels source;
    PixmapTextureNode node;
};

TEST_F(PixmapTextureNodeTest, ClampsItsSize) {
    node.initOnce();
    node.setActive(true);
    struct Case {
        std::int32_t width, height, expectedWidth, expectedHeight;
    };
    // 4096 is cut to 2048, and 0 and -5 are raised to 1. The last case, 3 by 5, shows that sizes
    // in range are kept and not rounded to powers of two.
    for (const Case& c : {Case{4096, 1, 2048, 1}, Case{0, -5, 1, 1}, Case{3, 5, 3, 5}}) {
        setSize(c.width, c.height);
        nextFrame();
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), c.expectedWidth) << c.width;
        EXPECT_EQ(texture->height(), c.expectedHeight) << c.height;
        EXPECT_EQ(node.pixelBuffer()->width, c.expectedWidth);
        EXPECT_EQ(node.pixelBuffer()->height, c.expectedHeight);
    }
}

TEST_F(PixmapTextureNodeTest, UploadsOnceAFrame) {
    setSize(4, 4);
    node.initOnce();
    node.setActive(true);
    // Started after activation, so the counts cover just the texture() calls; they add up over the
    // frames and are not reset.
    KyTest::GlCallCounter counter;
    node.texture();
    node.texture();
    EXPECT_EQ(counter.count("glTexSubImage2D"), 1u);
    EXPECT_EQ(source.calls, 1);
    nextFrame();
    node.texture();
    EXPECT_EQ(counter.count("glTexSubImage2D"), 2u);

    // The change flag is still pending when the freeze takes hold, so one more upload follows
    // before the count stays at 3.
    static_cast<IntPropBase&>(*node.dynamicProp(PixmapTextureNodeSlots::freeze)).setValue(1);
    node.setPropsChanged(true);
    nextFrame();
    node.texture();
    EXPECT_EQ(counter.count("glTexSubImage2D"), 3u) << "the change itself is uploaded";
    nextFrame();
    node.texture();
    EXPECT_EQ(counter.count("glTexSubImage2D"), 3u) << "frozen while nothing changes";
}

TEST_F(PixmapTextureNodeTest, UploadsTheSourcesFloats) {
    // A float format stores the values unrounded, and 0.125 and 0.5 are exact in binary, so the
    // texels can be compared for equality.
    static_cast<EnumProp&>(*node.staticProp(PixmapTextureNodeSlots::format)).setValue(GL_RGBA32F);
    setSize(8, 2);
    node.initOnce();
    node.setActive(true);
    const std::shared_ptr<Ky::Texture> texture = node.texture();
    ASSERT_TRUE(texture);
    std::vector<float> texels(8 * 2 * 4);
    {
        ActiveTextureBindingGuard binding(GL_TEXTURE_2D, texture->id());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    }
    // Pixel (1, 1) is texel 1 * 8 + 1 = 9, floats 36 to 39; x / 8 and y / 8 are both 0.125 there.
    EXPECT_EQ(std::vector<float>(texels.begin() + 4 * 9, texels.begin() + 4 * 10),
              (std::vector<float>{0.125f, 0.125f, 0.5f, 1}))
        << "pixel (1, 1)";

    const std::shared_ptr<Ky::Texture> aux = node.auxTexture(0);
    ASSERT_TRUE(aux);
    std::vector<float> auxTexels(8 * 2);
    {
        ActiveTextureBindingGuard binding(GL_TEXTURE_2D, aux->id());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, auxTexels.data());
    }
    // The source writes 0.25 to the whole plane, so one texel stands for the rest.
    EXPECT_EQ(auxTexels[5], 0.25f);
}

TEST_F(PixmapTextureNodeTest, StartsWithZeroedPlanesAndCanGoWithoutTheAuxiliaryOne) {
    node.initOnce();
    node.setActive(true);
    const auto& buffer = *node.pixelBuffer();
    ASSERT_TRUE(buffer.color);
    ASSERT_TRUE(buffer.auxiliary);
    EXPECT_EQ(buffer.color[0], 0.0f);
    // Reading element 255 relies on the default size having at least 256 pixels.
    EXPECT_EQ(buffer.auxiliary[255], 0.0f);

    auto& auxPlane = *node.staticProp(PixmapTextureNodeSlots::auxPlane);
    static_cast<BoolPropBase&>(auxPlane).setValue(false);
    // The static property has to be announced to the node, which then drops the plane at once,
    // with no new frame. The buffer is asked for again below, as the earlier reference may be out
    // of date.
    node.notifyStaticPropChanged(&auxPlane);
    EXPECT_FALSE(node.pixelBuffer()->auxiliary);
    EXPECT_FALSE(node.auxTexture(0));
}

TEST_F(PixmapTextureNodeTest, MipmapFiltersGenerateMipmapsAfterEveryUpload) {
    static_cast<EnumProp&>(*node.staticProp(PixmapTextureNodeSlots::minFilter))
        .setValue(GL_LINEAR_MIPMAP_LINEAR);
    setSize(4, 4);
    node.initOnce();
    node.setActive(true);
    KyTest::GlCallCounter counter;
    node.texture();
    nextFrame();
    node.texture();
    // Two frames mean two uploads, and the smaller levels must be rebuilt after each or they would
    // show the previous picture.
    EXPECT_EQ(counter.count("glGenerateMipmapEXT"), 2u);
}

} // namespace

} // namespace pixmap_texture_node_test
