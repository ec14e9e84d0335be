// Textures under a real context: loading every fixture into 1D, 2D and cube-map textures whose
// read-back matches, the format pipeline, the mipmap path, the unpack alignment, the empty
// creators and the texture cache.

#include "base/direct_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/storage_count.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/pictures/image.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scoped_log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace texture_test {

namespace {

using namespace ImageFixtures;
using namespace TextureTests;
using ::testing::IsEmpty;

// The picture files are made once for the suite and shared by its tests, which at most add files
// under other names. A test therefore must not overwrite a shared file.
class TextureFiles : public ImageFolderSuite<KyTest::GlStateTest> {
protected:
    // The base must run first, because it sets up the folder written to below.
    static void SetUpTestSuite() {
        ImageFolderSuite::SetUpTestSuite();
        const ImageFolder& folder = ImageFolderSuite::folder();
        // Cube faces: six squares of one colour each, and one face of another shape.
        for (int face = 0; face < 6; ++face) {
            // The cube map test computes the expected colour with this same expression, including
            // the changed low four bits of blue, so the two places have to be altered together.
            const auto c = colourAt(face, 0);
            const std::string name = "face" + std::to_string(face) + ".png";
            Picture square = colourPicture(8, 8, false);
            for (auto& p : square.rgba)
                p = {c[0], c[1], std::uint8_t(c[2] ^ 0x0F), 255};
            folder.write(name + ".ppm", netpbm(square, false, false));
            // PNG colour type 2 is plain RGB. Without the request the converter could pick a
            // palette or another form for a picture of a single colour, and the faces might then
            // differ in their channels.
            convert(folder, name + ".ppm", "-define png:color-type=2", name);
        }
        // As wide as the faces but half as high, so it can be refused only if the height is
        // compared as well.
        folder.write("oblong.ppm", netpbm(colourPicture(8, 4, false), false, false));
        convert(folder, "oblong.ppm", "", "oblong.png");
        // Of the same size as the faces but with a single channel (PNG colour type 0), so that the
        // channel count is what sets it apart.
        folder.write("grey_face.pgm", netpbm(greyPicture(8, 8, false), true, false));
        convert(folder, "grey_face.pgm", "-define png:color-type=0", "grey_face.png");
    }

    void TearDown() override {
        // Any GL state changed without the state cache knowing shows up here, for every test of
        // the fixture. The check comes before the base tears down what it compares.
        EXPECT_THAT(KyTest::differencesFromGl(glStateCache), IsEmpty());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }

    // Counts the files opened, which is how the cache test tells a hit from a fresh decode.
    KyTest::CountingFileSystem files_;
};

// Pixel buffer objects on or off, direct state access on or off.
class TextureFilesOnDrivers : public TextureFiles,
                              public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        TextureFiles::SetUp();
        // The pose is made after the base set-up, so it alters the features of a context that
        // already exists. Each false parameter takes one feature away.
        pose_ = std::make_unique<DriverPose>();
        if (!std::get<0>(GetParam()))
            pose_->withoutPixelBufferObjects();
        if (!std::get<1>(GetParam()))
            pose_->withoutDirectStateAccess();
    }
    void TearDown() override {
        // The pose ends first, so the state comparison and the base tear-down run with the
        // driver's real features again.
        pose_.reset();
        TextureFiles::TearDown();
    }
    std::unique_ptr<DriverPose> pose_;
};

TEST_P(TextureFilesOnDrivers, EveryFixtureLoadsInto2dTexturesThatReadBack) {
    for (const PngVariant& variant : pngVariants()) {
        SCOPED_TRACE(variant.name);
        const std::string name = path(std::string(variant.name) + ".png");
        // The format 0 leaves the choice to the loader, which goes by the file's channels. The
        // cache is off, so each parameter combination really uploads.
        std::shared_ptr<Ky::Texture> texture =
            Ky::Texture::load2d(name, linearParams(), 0, false, files_);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_2D));
        EXPECT_EQ(texture->width(), pictureWidth);
        EXPECT_EQ(texture->height(), pictureHeight);
        EXPECT_EQ(texture->depth(), 1);
        // Indexed by the number of channels, 1 to 4; the entry for 0 only fills the place. A grey
        // picture with alpha has 2 channels and so expects GL_LUMINANCE8_ALPHA8.
        const std::uint32_t expectedFormat[] = {0, GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8,
                                                GL_RGBA8};
        EXPECT_EQ(texture->internalFormat(), expectedFormat[channelsOf(variant.kind, true)]);
        // Decoded with flip on: the stored first row is the picture's last one.
        EXPECT_EQ(readBack(*texture),
                  expectedTexels(pictureOf(variant), variant.kind, false, true));
    }
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey JPEG" : "colour JPEG");
        std::shared_ptr<Ky::Texture> texture = Ky::Texture::load2d(
            path(grey ? "grey.jpg" : "colour.jpg"), linearParams(), 0, false, files_);
        ASSERT_TRUE(texture);
        // JPEG is lossy, so the texels are compared with a tolerance: a difference of 3 passes and
        // 4 fails.
        EXPECT_LE(largestDifference(readBack(*texture),
                                    expectedTexels(blockPicture(24, 16, grey),
                                                   grey ? Kind::Grey : Kind::Rgb, false, true)),
                  3);
    }
}

TEST_P(TextureFilesOnDrivers, OneDimensionalTexturesTakeTheFirstStoredRow) {
    const PngVariant& rgba = pngVariants()[9];
    // The variant is picked by its position, so a reordered table stops the test here instead of
    // comparing with the wrong picture.
    ASSERT_STREQ(rgba.name, "rgba");
    std::shared_ptr<Ky::Texture> texture =
        Ky::Texture::load1d(path("rgba.png"), linearParams(), 0, false, files_);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_1D));
    EXPECT_EQ(texture->height(), 1);
    std::vector<Rgba> expected = expectedTexels(pictureOf(rgba), Kind::Rgba, false, true);
    // Cutting the list to one row's length leaves the first stored row, which is the picture's
    // last row because decoding flips it.
    expected.resize(std::size_t(pictureWidth));
    EXPECT_EQ(readBack(*texture), expected);
}

TEST_P(TextureFilesOnDrivers, CubeMapsLoadFromSixFiles) {
    // The strings own the text that the pointer array refers to, so they must stay alive and
    // unchanged while the array is in use.
    std::string names[6];
    const char* faces[6];
    for (int face = 0; face < 6; ++face) {
        names[face] = path("face" + std::to_string(face) + ".png");
        faces[face] = names[face].c_str();
    }
    // The mipmap filter is what asks for further levels. A side of 8 gives 8, 4, 2 and 1, so level
    // 3 is the one with a single texel.
    std::shared_ptr<Ky::Texture> cube =
        Ky::Texture::loadCube(faces, linearParams(GL_LINEAR_MIPMAP_LINEAR), 0, false, files_);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->target(), GLenum(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(cube->width(), 8);
    EXPECT_EQ(parameter(*cube, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(*cube, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const auto c = colourAt(face, 0);
        // The six face targets are consecutive values in GL, so adding the index reaches each face
        // in the order of the files.
        const std::vector<Rgba> texels = readBack(*cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        ASSERT_EQ(texels.size(), 64u);
        EXPECT_EQ(texels[0], (Rgba{c[0], c[1], std::uint8_t(c[2] ^ 0x0F), 255}));
        // Mipmaps were generated down to one texel.
        EXPECT_EQ(levelParameter(*cube, GL_TEXTURE_WIDTH, 3, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                  1);
    }
    // A face of another shape, or a face that is no image, gives nothing.
    names[2] = path("oblong.png");
    // The pointer is taken again after each assignment, since giving the string new text may move
    // its storage.
    faces[2] = names[2].c_str();
    EXPECT_FALSE(Ky::Texture::loadCube(faces, linearParams(), 0, false, files_));
    names[2] = path("missing.png");
    faces[2] = names[2].c_str();
    EXPECT_FALSE(Ky::Texture::loadCube(faces, linearParams(), 0, true, files_));
}

INSTANTIATE_TEST_SUITE_P(Drivers, TextureFilesOnDrivers,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             // Googletest needs a distinct name for each combination, made of
                             // letters, digits and underscores: false and true together give
                             // "NoPboDsa".
                             return std::string(std::get<0>(info.param) ? "Pbo" : "NoPbo") +
                                    (std::get<1>(info.param) ? "Dsa" : "NoDsa");
                         });

TEST_F(TextureFiles, CubeMapsFromImagesCheckEveryFace) {
    // The images are held by pointer, so their addresses stay valid however the vector grows.
    std::vector<std::unique_ptr<Ky::Image>> images;
    for (int face = 0; face < 6; ++face) {
        images.push_back(std::make_unique<Ky::Image>());
        ASSERT_TRUE(images.back()->load(path("face" + std::to_string(face) + ".png").c_str(),
                                        files_, true, false, true));
    }
    const Ky::Image* faces[6];
    for (int face = 0; face < 6; ++face)
        faces[face] = images[std::size_t(face)].get();
    const Ky::TextureDesc good = Ky::TextureDesc::cubeFromImages(faces, linearParams(), 0);
    EXPECT_NE(good.id, 0u);
    // A description only carries the GL name; the texture object made from it takes that name over
    // and deletes it at the end of the test.
    std::shared_ptr<Ky::Texture> owned = Ky::Texture::fromDesc(good);

    struct Case {
        const char* file;
        int face;
    };
    // The odd face differs in size or in channels. It also takes the place of face 0 once, where
    // the other five are the ones that disagree, so comparing the later faces with the first must
    // work that way round too.
    for (const Case& c : {Case{"oblong.png", 3}, Case{"grey_face.png", 5}, Case{"rgb.png", 1},
                          Case{"grey_face.png", 0}}) {
        SCOPED_TRACE(std::string(c.file) + " as face " + std::to_string(c.face));
        Ky::Image odd;
        ASSERT_TRUE(odd.load(path(c.file).c_str(), files_, true, false, true));
        const Ky::Image* mixed[6];
        // Starting from the good faces each time leaves exactly one wrong face per case.
        std::copy(faces, faces + 6, mixed);
        mixed[c.face] = &odd;
        const Ky::TextureDesc desc = Ky::TextureDesc::cubeFromImages(mixed, linearParams(), 0);
        // A refused cube map is described by zeros, so there is no GL name left for anyone to
        // delete.
        EXPECT_EQ(desc.id, 0u);
        EXPECT_EQ(desc.target, 0u);
    }
    // An image that was never loaded has no pixels; as one face among five good ones it must make
    // the whole cube map fail.
    const Ky::Image empty;
    const Ky::Image* withEmpty[6] = {faces[0], faces[1], faces[2], &empty, faces[4], faces[5]};
    EXPECT_EQ(Ky::TextureDesc::cubeFromImages(withEmpty, linearParams(), 0).id, 0u);
}

TEST_F(TextureFiles, AFileThatDoesNotDecodeIsLoggedWithTheDecodersText) {
    // The file's name is logged with its control bytes escaped.
    const struct {
        const char* name;
        const char* logged;
    } cases[] = {{"damaged.jpg", "damaged.jpg"}, {"dam\naged\x1B.jpg", "dam\\x0Aaged\\x1B.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // 64 times the letter q, which is 0x71 and so gives the two byte values quoted in the
        // expected message.
        folder().write(c.name, std::string(64, 'q'));
        ScopedLogCapture log;
        const std::string face = path(c.name);
        EXPECT_FALSE(Ky::Texture::load2d(face, Ky::TextureParams::defaults, 0, true, files_));
        const char* faces[6] = {};
        // All six faces name the same damaged file.
        for (const char*& name : faces)
            name = face.c_str();
        EXPECT_FALSE(Ky::Texture::loadCube(faces, Ky::TextureParams::defaults, 0, false, files_));
        const std::string line = path(c.logged) + ": Not a JPEG file: starts with 0x71 0x71";
        // One line comes from the 2D load and one from the cube map, which gives up at its first
        // bad face; going on would log six lines for it.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{line, line}));
    }
}

TEST_F(TextureFiles, TheCacheSharesATextureWhileItIsHeld) {
    const std::string name = path("rgb.png");
    const Ky::TextureParams params = linearParams();
    std::shared_ptr<Ky::Texture> first = Ky::Texture::load2d(name, params, 0, true, files_);
    ASSERT_TRUE(first);
    // Remembered after the first load, so that any file opened by the second one shows as a
    // difference.
    const int opened = files_.opened;
    std::shared_ptr<Ky::Texture> second = Ky::Texture::load2d(name, params, 0, true, files_);
    EXPECT_EQ(second, first);
    EXPECT_EQ(files_.opened, opened) << "a cached texture is not decoded again";

    // Without the cache, a new texture every time; and it is never found there.
    std::shared_ptr<Ky::Texture> uncached = Ky::Texture::load2d(name, params, 0, false, files_);
    EXPECT_NE(uncached, first);

    // Loads that differ in the target, the format or any parameter are other textures.
    EXPECT_NE(Ky::Texture::load1d(name, params, 0, true, files_), first);
    EXPECT_NE(Ky::Texture::load2d(name, params, GL_RGBA8, true, files_), first);
    // Works on a copy of the parameters, so each variant differs from the first texture's key in a
    // single field.
    const auto changed = [&params](auto change) {
        Ky::TextureParams other = params;
        change(other);
        return other;
    };
    const Ky::TextureParams others[] = {
        changed([](Ky::TextureParams& p) { p.maxAnisotropy = 4; }),
        changed([](Ky::TextureParams& p) { p.compress = true; }),
        changed([](Ky::TextureParams& p) { p.srgb = true; }),
        changed([](Ky::TextureParams& p) { p.wrapT = GL_CLAMP_TO_EDGE; }),
        changed([](Ky::TextureParams& p) { p.priority = 0.25f; }),
    };
    for (const Ky::TextureParams& other : others) {
        std::shared_ptr<Ky::Texture> texture = Ky::Texture::load2d(name, other, 0, true, files_);
        EXPECT_TRUE(texture);
        EXPECT_NE(texture, first);
        // The variant is itself cached: while it is held, the same parameters find it again, so
        // the miss above came from the changed field and not from a cache that refuses such
        // parameters.
        EXPECT_EQ(Ky::Texture::load2d(name, other, 0, true, files_), texture);
    }
    // -0 and 0 are one value; a NaN never equals itself, so it never hits.
    EXPECT_EQ(Ky::Texture::load2d(name, changed([](Ky::TextureParams& p) { p.priority = 0.5f; }), 0,
                                  true, files_),
              first);
    const Ky::TextureParams nan =
        changed([](Ky::TextureParams& p) { p.priority = std::numeric_limits<float>::quiet_NaN(); });
    // The texture is held on purpose. The second load then misses because the keys do not compare
    // equal, not because the entry has gone.
    std::shared_ptr<Ky::Texture> nanTexture = Ky::Texture::load2d(name, nan, 0, true, files_);
    EXPECT_NE(Ky::Texture::load2d(name, nan, 0, true, files_), nanTexture);

    // A changed file is decoded again.
    folder().write("changing.png", readBytes(name), 1000);
    std::shared_ptr<Ky::Texture> before =
        Ky::Texture::load2d(path("changing.png"), params, 0, true, files_);
    // The bytes are the same as before and only the time moves from 1000 to 2000, so it is the
    // file's time, not its content, that makes the cache miss.
    folder().write("changing.png", readBytes(name), 2000);
    EXPECT_NE(Ky::Texture::load2d(path("changing.png"), params, 0, true, files_), before);

    // Once every holder let go, the entry is gone and the file is decoded again.
    const std::size_t entries = TextureCache::instance().size();
    // Two holders share the texture, and both must let go before it is destroyed.
    first.reset();
    second.reset();
    // The entry goes as soon as the last holder does, without waiting for another lookup. The
    // uncached texture is still held but never had an entry to count.
    EXPECT_EQ(TextureCache::instance().size(), entries - 1);
    const int openedBefore = files_.opened;
    EXPECT_TRUE(Ky::Texture::load2d(name, params, 0, true, files_));
    EXPECT_GT(files_.opened, openedBefore);
}

TEST_F(TextureFiles, ACubeMapIsCachedUnderItsJoinedNames) {
    std::string names[6];
    const char* faces[6];
    for (int face = 0; face < 6; ++face) {
        names[face] = path("face" + std::to_string(face) + ".png");
        faces[face] = names[face].c_str();
    }
    std::shared_ptr<Ky::Texture> cube =
        Ky::Texture::loadCube(faces, linearParams(), 0, true, files_);
    ASSERT_TRUE(cube);
    EXPECT_EQ(Ky::Texture::loadCube(faces, linearParams(), 0, true, files_), cube);
    // Rebuilds by hand the key that loading uses: the joined names, no requested format, the cube
    // map target and the same parameters. The time is filled in by the loop.
    TextureCacheKey key{TextureCache::cubeName(faces), 0, 0, GL_TEXTURE_CUBE_MAP, linearParams()};
    // A cube map is as new as its newest face, so changing any one of the six files gives another
    // key.
    for (int face = 0; face < 6; ++face)
        key.modifiedTime = std::max(key.modifiedTime, files_.modifiedTime(faces[face]));
    EXPECT_EQ(TextureCache::instance().find(key), cube);
    // The names are joined in face order with nothing between them, so the same files in another
    // order make another name.
    EXPECT_EQ(TextureCache::cubeName(faces).c_str(),
              names[0] + names[1] + names[2] + names[3] + names[4] + names[5]);
    // The cast picks the overload that takes a C string. A null name gives no texture, even with
    // caching on.
    EXPECT_FALSE(
        Ky::Texture::load2d(static_cast<const char*>(nullptr), linearParams(), 0, true, files_));
}

TEST_F(TextureFiles, MipmapsAreAllocatedAndGenerated) {
    std::vector<std::uint8_t> pixels(100 * 60 * 3, 0x80);
    const Ky::TextureParams params = linearParams(GL_LINEAR_MIPMAP_LINEAR);
    {
        // The 3 given as format is a channel count, the old GL way of asking for RGB.
        std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(
            Ky::TextureDesc::create2d(pixels.data(), 3, 100, 60, GL_RGB, GL_UNSIGNED_BYTE, params));
        ASSERT_TRUE(texture);
        // Each level halves the side and rounds down, so 25 gives 12 and 3 gives 1. The height
        // runs 60, 30, 15, 7, 3, 1 and then stays at 1, as a side does not shrink below one texel.
        const int widths[] = {100, 50, 25, 12, 6, 3, 1};
        for (int level = 0; level < 7; ++level)
            EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH, level), widths[level]) << level;
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_HEIGHT, 6), 1);
        EXPECT_EQ(parameter(*texture, GL_GENERATE_MIPMAP), GL_TRUE);
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        // All the source bytes are equal, so averaging must leave the value unchanged down to the
        // last level.
        EXPECT_EQ(readBack(*texture, 0, 6)[0], (Rgba{0x80, 0x80, 0x80, 255}));
    }
    {
        // The block ends the pose before the next test. The calls are the same as above, and only
        // the driver's reported ability differs.
        DriverPose pose;
        pose.withoutMipmapGeneration();
        std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(
            Ky::TextureDesc::create2d(pixels.data(), 3, 100, 60, GL_RGB, GL_UNSIGNED_BYTE, params));
        ASSERT_TRUE(texture);
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH, 0), 100);
        // GL reports a width of 0 for a level that was never defined.
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH, 1), 0);
        // A texture with a mipmap filter but without its lower levels is incomplete and cannot be
        // sampled properly, so the filter has to fall back to the plain one.
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    }
}

TEST_F(TextureFiles, OddWidthsUploadWithAlignmentOne) {
    // The test depends on this starting value: only with an alignment of 4 can it show that the
    // upload changes the setting and puts it back.
    ASSERT_EQ(glStateCache.unpackAlignment, 4);
    // Two rows of 3 texels, 9 bytes each, with no padding. With an alignment of 4, GL would step
    // 12 bytes per row and start the second row at the value 13.
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(
        Ky::TextureDesc::create2d(pixels, GL_RGB8, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, linearParams()));
    ASSERT_TRUE(texture);
    const std::vector<Rgba> texels = readBack(*texture);
    ASSERT_EQ(texels.size(), 6u);
    // Texel 3 is the first of the second row, the first place where a wrong row step would show.
    EXPECT_EQ(texels[3], (Rgba{10, 11, 12, 255}));
    EXPECT_EQ(texels[5], (Rgba{16, 17, 18, 255}));
    EXPECT_EQ(glStateCache.unpackAlignment, 4);
    GLint alignment = 0;
    // GL is asked directly as well, since the cached value alone could be right while the driver's
    // is not.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
}

TEST_F(TextureFiles, FormatPipelineFollowsTheParameters) {
    Ky::Image image;
    ASSERT_TRUE(image.load(path("rgba.png").c_str(), files_, false, true, true));
    struct Case {
        bool srgb;
        bool compress;
        bool srgbTextures;
        std::uint32_t requested;
        std::uint32_t expected;
    };
    // A request of 0 takes the format from the image's four channels, and the parameters then turn
    // it into its sRGB or compressed form. Without sRGB textures the sRGB wish is dropped. A
    // format asked for by name, as GL_RGB5, is kept when no parameter applies to it.
    const Case cases[] = {
        {false, false, true, 0, GL_RGBA8},
        {true, false, true, 0, GL_SRGB8_ALPHA8},
        {true, false, false, 0, GL_RGBA8},
        {false, true, true, 0, GL_COMPRESSED_RGBA},
        {true, true, true, 0, GL_COMPRESSED_SRGB_ALPHA},
        {true, false, true, 3, GL_SRGB},
        {false, false, true, GL_RGB5, GL_RGB5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + (c.srgb ? " srgb" : "") +
                     (c.compress ? " compress" : "") + (c.srgbTextures ? "" : " no sRGB textures"));
        // Made inside the loop, so a feature removed for one case is back for the next.
        DriverPose pose;
        if (!c.srgbTextures)
            pose.withoutSrgbTextures();
        Ky::TextureParams params = linearParams();
        params.srgb = c.srgb;
        params.compress = c.compress;
        std::shared_ptr<Ky::Texture> texture =
            Ky::Texture::fromDesc(Ky::TextureDesc::fromImage2d(image, params, c.requested));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->internalFormat(), c.expected);
    }
}

TEST_F(TextureFiles, EmptyTexturesHaveStorageOfTheirSize) {
    const Ky::TextureParams params = linearParams(GL_LINEAR_MIPMAP_LINEAR);
    struct Case {
        const char* what;
        std::shared_ptr<Ky::Texture> texture;
        int width;
        int height;
    };
    // The textures are all created here, before the loop runs. Two of them are addressed by
    // position after it, so new cases belong at the end.
    const Case cases[] = {
        {"1D", Ky::Texture::create1d(GL_RGBA8, 16, params, false), 16, 1},
        {"2D", Ky::Texture::create2d(GL_RGBA16F_ARB, 32, 8, params, false), 32, 8},
        {"3D", Ky::Texture::create3d(GL_LUMINANCE8, 4, 4, 4, params, false), 4, 4},
        {"depth-stencil", Ky::Texture::create2d(GL_DEPTH_STENCIL_EXT, 20, 10, params, false), 20,
         10},
        {"depth", Ky::Texture::create2d(GL_DEPTH_COMPONENT24, 20, 10, params, false), 20, 10},
        {"sRGB", Ky::Texture::create2d(GL_SRGB8_ALPHA8, 5, 7, params, true), 5, 7},
        {"channel count", Ky::Texture::create2d(4, 2, 2, params, false), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.texture);
        EXPECT_EQ(levelParameter(*c.texture, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(levelParameter(*c.texture, GL_TEXTURE_HEIGHT), c.height);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Without mipmaps both filters are reduced to their base filters; with them kept.
    EXPECT_EQ(parameter(*cases[3].texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Case 5 is the one created with its mipmaps kept, so it retains the mipmap filter that case 3
    // lost.
    EXPECT_EQ(parameter(*cases[5].texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    std::shared_ptr<Ky::Texture> cube = Ky::Texture::createCube(GL_RGBA8, 16, 16, params, false);
    ASSERT_TRUE(cube);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(levelParameter(*cube, GL_TEXTURE_WIDTH, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                  16);
    // A depth format needs a different pixel format from a colour one, so it takes its own check
    // that a cube map can be made.
    EXPECT_TRUE(Ky::Texture::createCube(GL_DEPTH_COMPONENT24, 16, 16, params, false));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Sides below 1, and a cube map that is not square, make nothing.
    EXPECT_FALSE(Ky::Texture::create1d(GL_RGBA8, 0, params, false));
    EXPECT_FALSE(Ky::Texture::create2d(GL_RGBA8, 4, -1, params, false));
    EXPECT_FALSE(Ky::Texture::create3d(GL_RGBA8, 4, 4, 0, params, false));
    EXPECT_FALSE(Ky::Texture::createCube(GL_RGBA8, 16, 8, params, false));
    // The lower-level creator refuses an empty side too, and returns a description without a GL
    // name.
    EXPECT_EQ(
        Ky::TextureDesc::create2d(nullptr, GL_RGBA8, 0, 4, GL_RGBA, GL_UNSIGNED_BYTE, params).id,
        0u);
}

TEST_F(TextureFiles, UploadsReplaceTheContents) {
    std::shared_ptr<Ky::Texture> texture =
        Ky::Texture::load2d(path("rgb.png"), linearParams(), 0, false, files_);
    ASSERT_TRUE(texture);
    // The texture was made from an RGB file and now receives an RGBA one. The alpha is expected
    // back as well, so the upload must replace the format along with the texels.
    texture->uploadImageFile(path("rgba.png").c_str(), files_);
    EXPECT_EQ(readBack(*texture),
              expectedTexels(pictureOf(pngVariants()[9]), Kind::Rgba, false, true));
    const std::string bytes = readBytes(path("rgb.png"));
    texture->uploadImageData(bytes.data(), bytes.size());
    // Going back to RGB must likewise drop the alpha that the previous upload brought in.
    EXPECT_EQ(readBack(*texture),
              expectedTexels(pictureOf(pngVariants()[6]), Kind::Rgb, false, true));
    // From memory, as a texture would be made from it.
    std::shared_ptr<Ky::Texture> fromMemory = Ky::Texture::fromDesc(
        Ky::TextureDesc::fromMemory2d(bytes.data(), bytes.size(), linearParams(), 0));
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(readBack(*fromMemory), readBack(*texture));
    // The first 8 bytes of a PNG file are just its signature, so there is no picture to decode and
    // no texture to own.
    EXPECT_FALSE(
        Ky::Texture::fromDesc(Ky::TextureDesc::fromMemory2d(bytes.data(), 8, linearParams(), 0)));
}

TEST_F(TextureFiles, DestroyingATextureClearsItsCachedBindings) {
    std::shared_ptr<Ky::Texture> texture =
        Ky::Texture::create2d(GL_RGBA8, 4, 4, linearParams(), false);
    ASSERT_TRUE(texture);
    // Kept aside because the object is gone by the time GL is asked about the name.
    const std::uint32_t id = texture->id();
    const std::uint32_t saved = glStateCache.textureBinding(GL_TEXTURE_2D);
    // Binding through the handle does not keep the texture alive: the reset below still deletes
    // it.
    glStateCache.bindTextureHandle(texture);
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_2D), id);
    texture.reset();
    // GL itself unbinds a deleted texture from the current context, and the cache has to follow.
    // GL may hand out the same name again, and a stale entry would make binding the new texture
    // look unnecessary.
    EXPECT_EQ(glStateCache.textureBinding(GL_TEXTURE_2D), 0u);
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
    // Puts back the binding found at the start, so that later code sees the state it had.
    glStateCache.bindTexture(GL_TEXTURE_2D, saved);
}

TEST_F(TextureFiles, StorageAllocationsAreCountedAndNothingElse) {
    const Ky::TextureParams params = linearParams();
    // Holds objects of different classes until the end of the test; a shared pointer to void still
    // destroys each one as its own type.
    std::vector<std::shared_ptr<void>> kept;
    const struct {
        const char* what;
        std::function<void()> act;
        bool allocates;
    } cases[] = {
        {"a 2D texture",
         [&] { kept.push_back(Ky::Texture::create2d(GL_RGBA8, 8, 8, params, false)); }, true},
        {"a cube map",
         [&] { kept.push_back(Ky::Texture::createCube(GL_RGBA8, 8, 8, params, false)); }, true},
        {"a render buffer",
         [&] { kept.push_back(Ky::RenderBuffer::create(GL_DEPTH_COMPONENT24, 8, 8, 0)); }, true},
        {"a multisampled render buffer",
         [&] { kept.push_back(Ky::RenderBuffer::create(GL_RGBA8, 8, 8, 4)); }, true},
        {"a texture of no size",
         [&] { kept.push_back(Ky::Texture::create2d(GL_RGBA8, 4, -1, params, false)); }, false},
        {"a binding", [&] { glStateCache.bindTexture(GL_TEXTURE_2D, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = Ky::storageAllocations();
        c.act();
        // Only whether the count moved is compared, not by how much, since one object such as a
        // cube map may need several allocations.
        EXPECT_EQ(Ky::storageAllocations() != before, c.allocates);
    }
}

} // namespace

} // namespace texture_test
