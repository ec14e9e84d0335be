// The default renders of the Source types, drawn into frame buffers of known size: the colour
// clear, the status glyphs and the texture previews; and the GL parts of matrix sources, light
// states and program sets.

#include "../node_test_support.h"

#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/scene/light_state.h"
#include "effect/core/scene/scene_programs.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/shader_sources.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace source_render_test {

using namespace NodeTest;
using KyTest::Rgba8;

namespace {

std::shared_ptr<Ky::Texture> solid2d(int width, int height, Rgba8 color) {
    // The cast widens the width first, so the product is computed as std::size_t rather than int.
    std::vector<Rgba8> pixels(std::size_t(width) * height, color);
    return Ky::Texture::fromDesc(Ky::TextureDesc::create2d(pixels.data(), GL_RGBA8, width, height,
                                                           GL_RGBA, GL_UNSIGNED_BYTE,
                                                           KyTest::nearestTextureParams()));
}

// A target of the given size cleared to transparent black.
class Target : public KyTest::TextureTarget {
public:
    Target(int width, int height) : TextureTarget(width, height) {
        // The clear reaches whichever frame buffer is bound, so it relies on the base constructor
        // having bound the target. The clear colour stays in the cache afterwards, and a test that
        // needs another one sets it after making its target.
        glStateCache.setClearColor4f(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Each channel may be off by one, because converting to 8 bits and blending can round either way:
// 0.5 × 255 is 127.5, which may be stored as 127 or 128.
bool near(const Rgba8& pixel, int r, int g, int b, int a) {
    return std::abs(pixel.r - r) <= 1 && std::abs(pixel.g - g) <= 1 && std::abs(pixel.b - b) <= 1 &&
           std::abs(pixel.a - a) <= 1;
}

using SourceRender = KyTest::GlRenderTest;

TEST_F(SourceRender, AColourSourceClearsWithAlphaOne) {
    Target target(16, 16);
    ASSERT_TRUE(target.complete());
    EXPECT_TRUE(near(KyTest::readPixel(3, 3), 0, 0, 0, 0)); // the target keeps alpha
    TestColorSource color({0.25f, 0.5f, 1.0f, 0.5f});
    color.render();
    // 0.25 × 255 is 63.75, stored as 64. The source's own alpha of 0.5 would give about 128, so
    // 255 shows that the clear ignores it.
    EXPECT_TRUE(near(KyTest::readPixel(3, 3), 64, 128, 255, 255)) << KyTest::readPixel(3, 3);
}

TEST_F(SourceRender, AColourLinkWithoutATargetClearsToOpaqueBlack) {
    NodeRegistry registry;
    // The registry finds nodes by name, so the link nodes have to be registered before the create
    // calls below.
    registerLinkNodes(registry);
    Target target(8, 8);
    // White with zero alpha differs from opaque black in all four channels, so a clear that
    // skipped one of them, or did not happen, would show.
    glStateCache.setClearColor4f(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    registry.create("link-color")->render();
    EXPECT_EQ(KyTest::readPixel(4, 4), (Rgba8{0, 0, 0, 255}));
    // Texture links without a target draw nothing.
    glStateCache.setClearColor4f(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    registry.create("link.tex.2d")->render();
    EXPECT_EQ(KyTest::readPixel(4, 4), (Rgba8{255, 255, 255, 0}));
}

// The rows of a column of the target that the preview covered.
std::pair<int, int> coveredRows(int column, int height) {
    // Both stay -1 when no pixel passes, so a preview that drew nothing gives {-1, -1}, which no
    // expected pair equals.
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y) {
        // Only red is tested, against half intensity, so a texture measured this way needs a
        // strong red channel. White and pure red both work.
        if (KyTest::readPixel(column, y).r > 128) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    // Both ends are inclusive: 200 rows starting at row 100 give {100, 299}.
    return {first, last};
}

// Scans one row in the same way, with x growing to the right. The row has to cross the preview, or
// the result is {-1, -1}.
std::pair<int, int> coveredColumns(int row, int width) {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        if (KyTest::readPixel(x, row).r > 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

TEST_F(SourceRender, TheTwoDimensionalPreviewLetterboxes) {
    Target target(400, 400);
    ASSERT_TRUE(target.complete());
    TestTexture<Texture2dSource> node;
    node.texture_ = solid2d(200, 100, {255, 255, 255, 255});
    ASSERT_NE(node.texture_, nullptr);
    node.render();
    // A 400 × 200 quad starting 100 units above the bottom.
    EXPECT_EQ(coveredRows(200, 400), (std::pair<int, int>{100, 299}));
    // The width limits the scale: 400 / 200 is 2 while 400 / 100 is 4, so the smaller factor fills
    // the columns from edge to edge and leaves the bars above and below.
    EXPECT_EQ(coveredColumns(200, 400), (std::pair<int, int>{0, 399}));
}

TEST_F(SourceRender, ATallTextureIsCentredHorizontally) {
    Target target(300, 200);
    TestTexture<TextureSource> node;
    node.texture_ = solid2d(50, 100, {255, 255, 255, 255});
    node.render();
    // Here the height limits the scale: 200 / 100 is 2 while 300 / 50 is 6. The quad is 100 pixels
    // wide and starts at (300 - 100) / 2 = 100. The rows are therefore probed at column 150,
    // inside the quad.
    EXPECT_EQ(coveredColumns(100, 300), (std::pair<int, int>{100, 199}));
    EXPECT_EQ(coveredRows(150, 200), (std::pair<int, int>{0, 199}));
}

TEST_F(SourceRender, ATextureOfTheViewportsSizeFillsIt) {
    Target target(64, 32);
    TestTexture<Texture2dSource> node;
    node.texture_ = solid2d(64, 32, {255, 0, 0, 255});
    node.renderContent(); // render unless a class draws its content otherwise
    // The scale is 1, and the probes run along the leftmost column and the topmost row, where a
    // quad shifted or short by one pixel would show.
    EXPECT_EQ(coveredRows(0, 32), (std::pair<int, int>{0, 31}));
    EXPECT_EQ(coveredColumns(31, 64), (std::pair<int, int>{0, 63}));
}

TEST_F(SourceRender, ThePreviewRestoresTheStateItChanged) {
    Target target(32, 32);
    TestTexture<Texture2dSource> node;
    node.texture_ = solid2d(8, 8, {255, 255, 255, 128});
    auto other = solid2d(2, 2, {0, 0, 0, 255});
    // The state is set against what the preview needs: another texture bound, 2D texturing and
    // blending off, and a blend function that would simply overwrite. Drawing correctly forces the
    // preview to change these, so the checks after it prove a real restore.
    glStateCache.bindTexture(GL_TEXTURE_2D, other->id());
    glStateCache.setTexture2dEnabled(false);
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setCullFaceEnabled(true);
    glStateCache.setBlendEnabled(false);
    glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
    // The copy has to be taken after the setup and before the render, since it is the state the
    // preview must return to.
    const GlStateCache before = glStateCache;
    node.render();
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_2D), other->id());
    EXPECT_FALSE(glStateCache.isTexture2dEnabled());
    EXPECT_TRUE(glStateCache.isDepthTestEnabled());
    EXPECT_TRUE(glStateCache.isCullFaceEnabled());
    EXPECT_FALSE(glStateCache.isBlendEnabled());
    EXPECT_EQ(glStateCache.blendSrc, std::uint32_t(GL_ONE));
    EXPECT_EQ(glStateCache.blendDst, std::uint32_t(GL_ZERO));
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_MODELVIEW));
    // GL itself is asked as well, because the cache could hold the right values while the driver's
    // state differs from them.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glStateCache.capabilities, before.capabilities);
    // Half-transparent white blended over black.
    EXPECT_TRUE(near(KyTest::readPixel(16, 16), 128, 128, 128, 64)) << KyTest::readPixel(16, 16);
    // The cache and the context are shared state, so the test undoes its own settings, and it
    // unbinds the second texture before its last reference here goes away.
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setCullFaceEnabled(false);
    glStateCache.bindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(SourceRender, TheOneDimensionalPreviewStretchesOverTheViewport) {
    Target target(40, 20);
    TestTexture<Texture1dSource> node;
    const Rgba8 texels[2] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    node.texture_ = Ky::Texture::fromDesc(Ky::TextureDesc::create1d(
        texels, GL_RGBA8, 2, GL_RGBA, GL_UNSIGNED_BYTE, KyTest::nearestTextureParams()));
    ASSERT_NE(node.texture_, nullptr);
    node.render();
    // Two texels over 40 columns meet at column 20, so columns 5 and 35 lie well inside one texel
    // each, and nearest filtering keeps their colours exact. The differing rows, 10 and 2, show
    // that the strip has height.
    EXPECT_EQ(KyTest::readPixel(5, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(KyTest::readPixel(35, 2), (Rgba8{0, 0, 255, 255}));
    EXPECT_FALSE(glStateCache.isTexture1dEnabled());
}

int litPixels(int width, int height) {
    int lit = 0;
    // The comparison applies to the whole sum, so each pixel adds 1 or 0. Alpha is left out:
    // opaque black counts as unlit.
    for (const Rgba8& pixel : KyTest::readPixels(0, 0, width, height))
        lit += pixel.r + pixel.g + pixel.b > 0;
    return lit;
}

TEST_F(SourceRender, TheVolumePreviewDrawsSixSpheresAndCleansUp) {
    Target target(96, 64);
    std::vector<Rgba8> texels(4 * 4 * 4, Rgba8{200, 100, 50, 255});
    TestTexture<Texture3dSource> node;
    node.texture_ = Ky::Texture::fromDesc(
        Ky::TextureDesc::create3d(texels.data(), GL_RGBA8, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                                  KyTest::nearestTextureParams()));
    ASSERT_NE(node.texture_, nullptr);
    const GlStateCache before = glStateCache;
    node.render();
    // A circle filling a 32 × 32 cell covers about 804 of its 1024 pixels, so 200 for each sphere
    // is a loose lower bound that does not depend on exact rasterisation.
    EXPECT_GT(litPixels(96, 64), 6 * 200);
    // One sphere per 32 × 32 cell: the centre of every cell is lit, the corners are not.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            // For column 2 and row 1 the centre is (80, 48). Only a value above zero is asked for,
            // so the shade of the sphere is left open.
            EXPECT_GT(KyTest::readPixel(column * 32 + 16, row * 32 + 16).r, 0) << column << row;
            // The point (1, 1) of a cell is about 21 pixels from its centre at (16, 16), outside
            // even a sphere of radius 16 that touches the cell's edges.
            EXPECT_EQ(KyTest::readPixel(column * 32 + 1, row * 32 + 1).r, 0) << column << row;
        }
    }
    EXPECT_EQ(glStateCache.viewport, before.viewport);
    EXPECT_EQ(glStateCache.unitFlags[0], before.unitFlags[0]);
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_3D), before.textureBinding(GL_TEXTURE_3D));
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_MODELVIEW));
    // Generated coordinates left enabled would replace the texture coordinates of later draws, so
    // GL is asked directly.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
}

TEST_F(SourceRender, TheCubePreviewDrawsTheCrossAndTheSpheres) {
    Target target(160, 90);
    TestTexture<TextureCubeSource> node;
    node.texture_ = Ky::Texture::createCube(GL_RGBA8, 4, 4, KyTest::nearestTextureParams(), false);
    ASSERT_NE(node.texture_, nullptr);
    const std::uint32_t previous = glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP);
    // glTexSubImage2D writes to the bound texture. Binding through the cache keeps it in step with
    // GL, and the earlier binding is put back before the snapshot is taken.
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, node.texture_->id());
    const std::vector<Rgba8> face(16, Rgba8{0, 255, 0, 255});
    // The six face constants are consecutive, from positive X to negative Z, so the loop visits
    // each face once. The 16 texels of the vector are one 4 × 4 face.
    for (GLenum side = GL_TEXTURE_CUBE_MAP_POSITIVE_X; side <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
         ++side)
        glTexSubImage2D(side, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    glStateCache.bindTexture(GL_TEXTURE_CUBE_MAP, previous);
    const GlStateCache before = glStateCache;
    node.render();
    // The cross fills the middle row of a 4 × 3 grid, 120 × 90 pixels centred in 160 × 90.
    EXPECT_GT(KyTest::readPixel(20 + 15, 45).g, 0);  // +X
    EXPECT_GT(KyTest::readPixel(20 + 105, 45).g, 0); // -Z
    EXPECT_GT(KyTest::readPixel(20 + 45, 75).g, 0);  // +Y
    EXPECT_EQ(KyTest::readPixel(5, 45).g, 0);        // outside the grid
    EXPECT_GT(KyTest::readPixel(20 + 75, 15).g, 0);  // the sphere of the bottom row's third cell
    EXPECT_EQ(glStateCache.viewport, before.viewport);
    EXPECT_EQ(glStateCache.unitFlags[0], before.unitFlags[0]);
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_CUBE_MAP), previous);
    // A cube map is looked up with three coordinates, so generation of R has to be off again too.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
}

// A program source whose answer is the public pointer, null until a test sets it. Neither accessor
// touches GL or writes through the unit pointer, so the glyph drawn depends on that pointer alone.
class ProgramNode : public NodeImpl<ShaderProgramSource, Detail::EmptyTypes<void>,
                                    Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "program"; }
    std::shared_ptr<Ky::Program> bind(std::uint32_t, std::uint32_t*) override { return program_; }
    std::shared_ptr<Ky::Program> program() override { return program_; }
    std::shared_ptr<Ky::Program> program_;
};

TEST_F(SourceRender, StatusGlyphs) {
    Target target(256, 256);
    // The depth test and an unusual colour are set so that the checks at the end can tell whether
    // drawing both glyphs put them back.
    glStateCache.setDepthTestEnabled(true);
    glStateCache.setColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    ProgramNode node;
    node.render(); // no program: the red cross, whose bars meet in the middle
    EXPECT_TRUE(near(KyTest::readPixel(128, 128), 239, 41, 41, 255)) << KyTest::readPixel(128, 128);
    // The point (188, 188) lies on a diagonal bar, while (188, 128), straight to the right of the
    // middle, falls between the bars and keeps the cleared value.
    EXPECT_TRUE(near(KyTest::readPixel(128 + 60, 128 + 60), 239, 41, 41, 255));
    EXPECT_EQ(KyTest::readPixel(128 + 60, 128), (Rgba8{0, 0, 0, 0}));

    // The red cross is still in the target and would spoil the check for an untouched pixel below.
    glStateCache.setClearColor4f(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The program is created but never linked, so the check mark stands for a program being
    // present, not for a successful link.
    node.program_ = Ky::Program::create();
    ASSERT_NE(node.program_, nullptr);
    node.render(); // the green check mark: one point on each of its strokes
    EXPECT_TRUE(near(KyTest::readPixel(64, 84), 138, 226, 52, 255)) << KyTest::readPixel(64, 84);
    EXPECT_TRUE(near(KyTest::readPixel(172, 129), 138, 226, 52, 255))
        << KyTest::readPixel(172, 129);
    EXPECT_EQ(KyTest::readPixel(128, 200), (Rgba8{0, 0, 0, 0}));

    EXPECT_TRUE(glStateCache.isDepthTestEnabled());
    // An exact comparison works because the same float constant was stored earlier, with no
    // arithmetic in between.
    EXPECT_EQ(glStateCache.color[2], 0.3f);
    glStateCache.setDepthTestEnabled(false);
    glStateCache.setColor4f(1, 1, 1, 1);
}

// ---- Matrix sources ----

class Shift : public NodeImpl<MatrixSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                              Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "shift"; }
    // Multiplies a translation by (1, 2, 3) into the matrix.
    void transform(float m[16]) override {
        // The matrix is column-major, so elements 12 to 15 are the translation column. It gains 1,
        // 2 and 3 times the first three columns, which is the matrix times the translation. Those
        // columns are only read, so working in place is sound. An identity matrix ends with 1, 2,
        // 3 in elements 12 to 14.
        for (int row = 0; row < 4; ++row)
            m[12 + row] += m[row] * 1 + m[4 + row] * 2 + m[8 + row] * 3;
    }
};

// The query has to be a matrix name such as GL_MODELVIEW_MATRIX, not a mode such as GL_MODELVIEW.
// GL then writes 16 floats, exactly the size of the vector.
std::vector<float> currentMatrix(GLenum query) {
    std::vector<float> matrix(16);
    glGetFloatv(query, matrix.data());
    return matrix;
}

TEST_F(SourceRender, MatrixSourcesMultiplyTheCurrentMatrix) {
    Shift shift;
    glStateCache.setMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    shift.apply();
    multiplyMatrix(shift);
    // Both calls add the translation once, so x is 1 + 1 = 2 and z is 3 + 3 = 6.
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX)[12], 2.0f);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX)[14], 6.0f);
    glLoadIdentity();

    glStateCache.setMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The scale makes the order of multiplication visible: scale times translation gives y = 2 × 2
    // = 4, while the reverse order would leave y at 2.
    glScalef(2, 2, 2);
    shift.transformCurrentMatrix();
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX)[13], 4.0f);
    glLoadIdentity();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

TEST_F(SourceRender, AnUnknownMatrixModeThrows) {
    Shift shift;
    const std::uint32_t mode = glStateCache.matrixMode;
    // The field is written directly instead of through setMatrixMode, so GL never sees the invalid
    // value and keeps its real mode. Putting the old value back is then enough to bring both into
    // agreement.
    glStateCache.matrixMode = GL_TEXTURE_2D; // not a matrix mode
    try {
        shift.transformCurrentMatrix();
        // This is a non-fatal failure, so the test goes on and still restores the mode below.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "unknown matrix mode");
    }
    glStateCache.matrixMode = mode;
}

// ---- Light states and program sets ----

class DepthMapped : public SceneSource::LightState {
public:
    std::uint32_t depthBlur() const override { return blur; }
    std::shared_ptr<Ky::Texture> depthMap() const override { return map; }
    std::uint32_t blur = 1;
    std::shared_ptr<Ky::Texture> map;
};

TEST_F(SourceRender, TheDefaultDepthIntervalIsHalfATexel) {
    DepthMapped light;
    light.map = Ky::Texture::create2d(GL_RGBA8, 1024, 4, KyTest::nearestTextureParams(), false);
    ASSERT_NE(light.map, nullptr);
    // 0.5 / 1024 is 2 to the power -11, which a float holds exactly, so no tolerance is needed.
    // The height of 4 would give 0.125, which shows that the width is used.
    EXPECT_EQ(light.depthInterval(), 0.00048828125f);
    // Without blur the interval is zero even though the map is still set.
    light.blur = 0;
    EXPECT_EQ(light.depthInterval(), 0.0f);
}

TEST_F(SourceRender, AProgramSetIsValidWithFourPrograms) {
    Util::ScenePrograms programs;
    programs.main = Ky::Program::create();
    programs.depth = Ky::Program::create();
    programs.perspectiveVariance = Ky::Program::create();
    // Three of the four are present. None of the programs is linked in this test, so validity
    // depends on their presence only.
    EXPECT_FALSE(programs.isValid());
    programs.orthographicVariance = Ky::Program::create();
    EXPECT_TRUE(programs.isValid());

    Util::ScenePrograms moved;
    moved = std::move(programs);
    EXPECT_TRUE(moved.isValid());
    // Reading the moved-from set is well defined here, because moving a shared_ptr leaves the old
    // one null.
    EXPECT_EQ(programs.main, nullptr);
    EXPECT_EQ(programs.orthographicVariance, nullptr);
}

} // namespace

} // namespace source_render_test
