// The file texture nodes on a real context, with pictures that ImageMagick makes at test time:
// every kind read back after loading at once and through the image queue, the default formats,
// a preload released before activation, and a cube whose faces disagree.

#include "effect/nodes/texture/file_texture_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/pictures/image_queue.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/image_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace file_texture_nodes_test {

using namespace Kyed::Effect;
using namespace ImageFixtures;
using namespace TextureTests;

namespace {

// Width and height in pixels of the cube face pictures; the odd one out, "large_face", is written
// at twice this, 16 by 16.
constexpr int faceSide = 8;

// The colour of cube face i.
std::array<std::uint8_t, 3> faceColour(int face) {
    return colourAt(face, 0);
}

// The pictures are written once for the whole suite and then only read. A test builds its own
// node, points it at a file through path(), and goes through activate(), which loadFile() calls
// itself but cube tests call directly.
class FileTextureNodes : public ImageFolderSuite<KyTest::GlTest> {
protected:
    static void SetUpTestSuite() {
        // The base goes first because folder() is used straight after it.
        ImageFolderSuite::SetUpTestSuite();
        const ImageFolder& folder = ImageFolderSuite::folder();
        for (int face = 0; face < 6; ++face)
            writeSquare(folder, "face" + std::to_string(face), faceSide, faceColour(face));
        // Carries the colour of face 4, so that it differs from "face4" in size alone.
        writeSquare(folder, "large_face", 2 * faceSide, faceColour(4));
    }

    static void writeSquare(const ImageFolder& folder, const std::string& name, int side,
                            std::array<std::uint8_t, 3> colour) {
        // Serves for its dimensions and buffer; the loop below overwrites its pixels with one
        // opaque colour.
        Picture square = colourPicture(side, side, false);
        for (auto& p : square.rgba)
            p = {colour[0], colour[1], colour[2], 255};
        folder.write(name + ".ppm", netpbm(square, false, false));
        // Colour type 2 forces a truecolour PNG. Left to itself, ImageMagick may store a picture
        // of a single colour with a palette or as grey, and the node would then load another kind
        // of picture.
        convert(folder, name + ".ppm", "-define png:color-type=2", name + ".png");
    }

    // No sRGB decoding and no mipmaps, so that the texels read back as decoded; the first
    // enumeration of every file texture node is its minification filter.
    template <class T> static void linearNearest(T& node, bool background) {
        node.srgb().setValue(false);
        node.loadInBackground().setValue(background);
        // Searches by type, so it needs no slot index and works for the 1D, 2D and cube nodes
        // alike. It must stop at the first match, or later enumerations would be set to GL_NEAREST
        // as well.
        for (std::uint32_t i = 0; i < node.staticPropCount(); ++i) {
            if (auto* filter = dynamic_cast<EnumProp*>(node.staticProp(i))) {
                filter->setValue(GL_NEAREST);
                break;
            }
        }
    }

    // A 1D or 2D node of the file, read back as decoded, activated.
    template <class T> static void loadFile(T& node, const std::string& file, bool background) {
        // The path and the options are set before activation, because initOnce() already reads the
        // picture's header.
        node.file().setPath(path(file));
        linearNearest(node, background);
        activate(node);
    }

    // Runs the node through its life up to activation.
    static void activate(Kyed::Effect::Node& node) {
        node.initOnce();
        node.setActive(true);
    }
};

const bool loadPaths[] = {false, true};

const char* pathName(bool background) {
    return background ? "through the queue" : "at once";
}

TEST_F(FileTextureNodes, TwoDimensionalTexturesReadBack) {
    for (bool background : loadPaths) {
        SCOPED_TRACE(pathName(background));
        Texture2dNode node;
        loadFile(node, "rgb.png", background);
        // Holding the texture here keeps it alive past the deactivation below, so the last check
        // is about what the node itself still refers to.
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->target(), std::uint32_t(GL_TEXTURE_2D));
        // Entry 6 of pngVariants() is the one paired with "rgb.png"; reordering that list would
        // upset this test and the 1D one.
        EXPECT_EQ(readBack(*texture),
                  expectedTexels(pictureOf(pngVariants()[6]), Kind::Rgb, false, true));
        node.setActive(false);
        // After a load at once the node still hands out its texture when inactive; after a load
        // through the queue it returns null.
        EXPECT_EQ(node.texture() == nullptr, background) << "only a background load is dropped";
    }
}

TEST_F(FileTextureNodes, OneDimensionalTexturesTakeTheFirstStoredRow) {
    const std::vector<Rgba> picture =
        expectedTexels(pictureOf(pngVariants()[6]), Kind::Rgb, false, true);
    // Texels are stored row by row, so the first pictureWidth of them are the row that the 1D
    // texture has to hold.
    const std::vector<Rgba> firstRow(picture.begin(), picture.begin() + pictureWidth);
    for (bool background : loadPaths) {
        SCOPED_TRACE(pathName(background));
        Texture1dNode node;
        loadFile(node, "rgb.png", background);
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->target(), std::uint32_t(GL_TEXTURE_1D));
        EXPECT_EQ(readBack(*texture), firstRow);
    }
}

TEST_F(FileTextureNodes, CubeMapsReadBackEveryFace) {
    for (bool background : loadPaths) {
        SCOPED_TRACE(pathName(background));
        TextureCubeNode node;
        for (std::uint32_t face = 0; face < 6; ++face)
            node.face(face).setPath(path("face" + std::to_string(face) + ".png"));
        linearNearest(node, background);
        activate(node);
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->target(), std::uint32_t(GL_TEXTURE_CUBE_MAP));
        for (int face = 0; face < 6; ++face) {
            const auto c = faceColour(face);
            const std::vector<Rgba> texels =
                readBack(*texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::uint32_t(face));
            // Stops the test before texels[0] is read from an empty result; a full face has 8 * 8
            // = 64 texels.
            ASSERT_EQ(texels.size(), std::size_t(faceSide * faceSide)) << face;
            // A face has one colour throughout, so its first texel is enough to tell whether the
            // right file landed on it.
            EXPECT_EQ(texels[0], (Rgba{c[0], c[1], c[2], 255})) << face;
        }
    }
}

// The graphics layer decodes colour pictures as B-G-R-A, so an RGB picture gets the format of
// four channels: its sRGB form with sRGB textures, the linear one without.
TEST_F(FileTextureNodes, ADefaultRgbPictureIsSrgbWithMipmaps) {
    struct Case {
        bool srgbTextures;
        GLint format;
    };
    for (const Case c : {Case{true, GL_SRGB8_ALPHA8}, Case{false, GL_RGBA8}}) {
        // Made before the node, so that the node meets the posed features when it loads and is
        // destroyed before the pose is.
        DriverPose pose;
        if (!c.srgbTextures)
            pose.withoutSrgbTextures();
        Texture2dNode node;
        // Just the path is set, as linearNearest() would replace the very defaults that are tested
        // here.
        node.file().setPath(path("rgb.png"));
        activate(node);
        const std::shared_ptr<Ky::Texture> texture = node.texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_INTERNAL_FORMAT), c.format);
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
        // GL reports a width of 0 for a level that was never specified, so a positive width at
        // level 3 shows that the chain was made.
        EXPECT_GT(levelParameter(*texture, GL_TEXTURE_WIDTH, 3), 0) << "mipmap level 3 exists";
    }
}

TEST_F(FileTextureNodes, APreloadReleasedBeforeActivationFreesItsSlot) {
    Texture2dNode node;
    node.file().setPath(path("rgba.png"));
    // An uncached node does not share its texture with an equal one, which keeps the ticket below
    // its own.
    node.uncached().setValue(true);
    node.initOnce();
    EXPECT_EQ(node.load().header().width, pictureWidth) << "the header is read at init";
    node.setPreloaded(true);
    // Copied now, since the node resets its ticket to -1 on release and the queue is asked about
    // the old one afterwards.
    const int ticket = node.load().ticket();
    ASSERT_GE(ticket, 0);
    node.setActive(false);
    EXPECT_EQ(node.load().ticket(), -1);
    EXPECT_FALSE(node.texture());
    EXPECT_FALSE(Ky::ImageQueue::instance().takeTexture(ticket)) << "the slot is free";
}

TEST_F(FileTextureNodes, ADestroyedNodeTakesItsPendingTicket) {
    // Lives outside the block so that the queue can still be asked about the ticket once the node
    // is gone.
    int ticket = -1;
    {
        Texture2dNode node;
        node.file().setPath(path("rgb.png"));
        node.uncached().setValue(true);
        node.initOnce();
        node.setPreloaded(true);
        ticket = node.load().ticket();
        ASSERT_GE(ticket, 0);
    }
    EXPECT_FALSE(Ky::ImageQueue::instance().takeTexture(ticket)) << "the slot is free";
}

TEST_F(FileTextureNodes, ACubeWithALargerFifthFaceStaysEmpty) {
    for (bool background : loadPaths) {
        SCOPED_TRACE(pathName(background));
        TextureCubeNode node;
        // Index 4 gets the 16 by 16 picture and the other five get 8 by 8 ones, so the first four
        // faces agree and the mismatch appears late.
        for (std::uint32_t face = 0; face < 6; ++face)
            node.face(face).setPath(
                path(face == 4 ? "large_face.png" : "face" + std::to_string(face) + ".png"));
        node.loadInBackground().setValue(background);
        activate(node);
        EXPECT_FALSE(node.load().header().isValid());
        // Passes both for no texture at all and for a texture object without a GL name.
        EXPECT_FALSE(node.texture() && node.texture()->id() != 0);
    }
}

TEST_F(FileTextureNodes, EqualNodesShareATextureUnlessUncached) {
    Texture2dNode first, second, own;
    for (Texture2dNode* node : {&first, &second, &own}) {
        node->file().setPath(path("rgb.png"));
        // Loading at once makes the textures available right after activation, with no wait for
        // the queue.
        node->loadInBackground().setValue(false);
    }
    own.uncached().setValue(true);
    for (Texture2dNode* node : {&first, &second, &own})
        activate(*node);
    ASSERT_TRUE(first.texture());
    // Comparing shared pointers compares addresses, so this asks for the same texture object and
    // not merely for equal contents.
    EXPECT_EQ(first.texture(), second.texture());
    EXPECT_NE(first.texture(), own.texture());
}

} // namespace

} // namespace file_texture_nodes_test
