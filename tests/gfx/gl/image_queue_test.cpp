// The image queue under a real context: textures, cube maps and images decoded on the workers,
// with pixel buffer objects and without; shared tickets and the texture cache; failures; slots.

#include "base/direct_file_system.h"
#include "base/global_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/texture_cache.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_queue.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scoped_log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace image_queue_test {

namespace {

using namespace ImageFixtures;
using namespace TextureTests;
using ::testing::IsEmpty;

class QueueFiles : public ImageFolderSuite<KyTest::GlStateTest> {
protected:
    static void SetUpTestSuite() {
        ImageFolderSuite::SetUpTestSuite();
        const ImageFolder& folder = ImageFolderSuite::folder();
        for (int face = 0; face < 6; ++face) {
            const std::string name = "face" + std::to_string(face);
            folder.write(name + ".ppm", netpbm(colourPicture(8, 8, false), false, false));
            convert(folder, name + ".ppm", "-roll +" + std::to_string(face) + "+0", name + ".png");
        }
        folder.write("oblong.ppm", netpbm(colourPicture(8, 4, false), false, false));
        convert(folder, "oblong.ppm", "", "oblong.png");
        folder.write("huge.png", withPngSize(readBytes(folder.file("grey.png")), 20000, 2));
        folder.write("not_an_image.png", std::string(100, 'z'));
    }

    void SetUp() override {
        KyTest::GlStateTest::SetUp();
        files_ = std::make_shared<KyTest::CountingFileSystem>();
        Kyen::setGlobalFileSystem(files_);
    }
    void TearDown() override {
        queue_.awaitTexturesMadeOf({}, false);
        Kyen::setGlobalFileSystem(nullptr);
        EXPECT_THAT(KyTest::differencesFromGl(glStateCache), IsEmpty());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }

    std::shared_ptr<KyTest::CountingFileSystem> files_;
    Ky::ImageQueue& queue_ = Ky::ImageQueue::instance();
};

TEST_F(QueueFiles, TheGraphicsLayerStartsOneWorkerMoreThanProcessors) {
    EXPECT_TRUE(queue_.isRunning());
    EXPECT_EQ(queue_.workerCount(), std::thread::hardware_concurrency() + 1);
}

class QueueOnDrivers : public QueueFiles, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        QueueFiles::SetUp();
        pose_ = std::make_unique<DriverPose>();
        if (!GetParam())
            pose_->withoutPixelBufferObjects();
    }
    void TearDown() override {
        pose_.reset();
        QueueFiles::TearDown();
    }
    bool buffers() const { return GetParam(); }
    std::unique_ptr<DriverPose> pose_;
};

TEST_P(QueueOnDrivers, TexturesMatchTheirFiles) {
    struct Case {
        const char* file;
        int variant; // index into pngVariants, or -1 for the JPEG
    };
    const Case cases[] = {{"rgb.png", 6},          {"grey_alpha.png", 2},  {"rgba.png", 9},
                          {"palette_trns.png", 5}, {"interlaced.png", 10}, {"colour.jpg", -1}};
    int tickets[6];
    for (int i = 0; i < 6; ++i)
        tickets[i] = queue_.requestTexture2d(path(cases[i].file).c_str(), linearParams(), 0, false);
    // Taken in reverse order: the takes file the other results on the way.
    for (int i = 5; i >= 0; --i) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_GE(tickets[i], 0);
        std::shared_ptr<Ky::Texture> texture = queue_.takeTexture(tickets[i]);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_2D));
        if (cases[i].variant >= 0) {
            const PngVariant& variant = pngVariants()[std::size_t(cases[i].variant)];
            EXPECT_EQ(readBack(*texture),
                      expectedTexels(pictureOf(variant), variant.kind, false, true));
        } else {
            EXPECT_LE(
                largestDifference(readBack(*texture), expectedTexels(blockPicture(24, 16, false),
                                                                     Kind::Rgb, false, true)),
                3);
        }
        EXPECT_FALSE(queue_.takeTexture(tickets[i])) << "a taken ticket is void";
    }
    const int oneD = queue_.requestTexture1d(path("rgba.png").c_str(), linearParams(), 0, false);
    std::shared_ptr<Ky::Texture> texture = queue_.takeTexture(oneD);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->target(), GLenum(GL_TEXTURE_1D));
    EXPECT_EQ(texture->width(), pictureWidth);
}

TEST_P(QueueOnDrivers, PreparedImagesAreDecodedInPlace) {
    const int ticket =
        queue_.requestTexture2d(path("grey_alpha.png").c_str(), linearParams(), 0, false);
    std::shared_ptr<Ky::Image> image = queue_.takeImage(ticket);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels(), 2u);
    EXPECT_EQ(bool(image->buffer()), buffers());
    if (buffers()) {
        // Still mapped as the worker left it, ready for the main thread to unmap.
        EXPECT_TRUE(image->keepMapped());
        EXPECT_NE(image->data(), nullptr);
        EXPECT_TRUE(image->unmap(true));
    }
    const int again =
        queue_.requestTexture2d(path("grey_alpha.png").c_str(), linearParams(), 0, false);
    std::shared_ptr<Ky::Texture> texture = queue_.takeTexture(again);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->internalFormat(), GLenum(GL_LUMINANCE8_ALPHA8));
}

TEST_P(QueueOnDrivers, AHeaderThatLiesIsDecodedIntoMemory) {
    // The caller's header says 5 x 5 with 4 channels; the file is 13 x 11 with 3 (4 with bgr).
    Ky::ImageInfo wrong;
    wrong.channels = 4;
    wrong.width = 5;
    wrong.height = 5;
    const int ticket =
        queue_.requestTexture2d(path("rgb.png").c_str(), linearParams(), 0, false, wrong);
    ASSERT_GE(ticket, 0);
    std::shared_ptr<Ky::Texture> texture = queue_.takeTexture(ticket);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), pictureWidth);
    EXPECT_EQ(readBack(*texture),
              expectedTexels(pictureOf(pngVariants()[6]), Kind::Rgb, false, true));
}

TEST_P(QueueOnDrivers, CubeMapsLoadFromSixFiles) {
    std::string names[6];
    const char* faces[6];
    for (int face = 0; face < 6; ++face) {
        names[face] = path("face" + std::to_string(face) + ".png");
        faces[face] = names[face].c_str();
    }
    const int ticket = queue_.requestTextureCube(faces, linearParams(), 0, false);
    ASSERT_GE(ticket, 6);
    std::shared_ptr<Ky::Texture> cube = queue_.takeTexture(ticket);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->target(), GLenum(GL_TEXTURE_CUBE_MAP));
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // Face i is the picture rolled i pixels to the right, decoded mirrored (not flipped).
        Picture rolled = colourPicture(8, 8, false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                rolled.rgba[std::size_t(y * 8 + x)] =
                    colourPicture(8, 8, false).at((x - face + 8) % 8, y);
        EXPECT_EQ(readBack(*cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                  expectedTexels(rolled, Kind::Rgb, true, false));
    }
    // All seven slots were given back.
    for (int i = ticket - 6; i <= ticket; ++i)
        EXPECT_FALSE(queue_.takeImage(i)) << i;

    // A fourth face that is no image: refused at once with buffers, an empty take without.
    names[3] = path("not_an_image.png");
    faces[3] = names[3].c_str();
    const std::size_t slots = queue_.slotCount();
    const int bad = queue_.requestTextureCube(faces, linearParams(), 0, false);
    if (buffers()) {
        EXPECT_EQ(bad, -1);
        EXPECT_LE(queue_.slotCount(), slots);
    } else {
        ASSERT_GE(bad, 6);
        EXPECT_FALSE(queue_.takeTexture(bad));
        for (int i = bad - 6; i <= bad; ++i)
            EXPECT_FALSE(queue_.takeImage(i)) << "slot " << i << " was freed";
    }
    // Faces of different shapes never make a cube map.
    names[3] = path("oblong.png");
    faces[3] = names[3].c_str();
    const int oblong = queue_.requestTextureCube(faces, linearParams(), 0, false);
    ASSERT_GE(oblong, 6);
    EXPECT_FALSE(queue_.takeTexture(oblong));
}

TEST_P(QueueOnDrivers, OversizedAndMissingFilesFail) {
    // Each decoding that fails is logged with the decoder's reason, after the file's name with its
    // control bytes escaped.
    const std::string hugeReason = "a picture of 20000x2, larger than the largest texture side (" +
                                   std::to_string(Ky::Image::sideLimit()) + ")";
    const struct {
        const char* name;
        const char* logged;
        std::string reason;
    } cases[] = {
        {"huge.png", "huge.png", hugeReason},
        {"missing.png", "missing.png", "cannot be opened"},
        {"miss\ning\x1B.png", "miss\\x0Aing\\x1B.png", "cannot be opened"},
        {"not_an_image.png", "not_an_image.png", "Not a JPEG file: starts with 0x7a 0x7a"}};
    for (const auto& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(c.logged);
        ScopedLogCapture log;
        const int ticket = queue_.requestTexture2d(path(name).c_str(), linearParams(), 0, false);
        if (buffers()) {
            EXPECT_EQ(ticket, -1);
        } else {
            ASSERT_GE(ticket, 0);
            EXPECT_FALSE(queue_.takeTexture(ticket));
        }
        const int image = queue_.requestImage(path(name).c_str(), false, false, true, false);
        ASSERT_GE(image, 0);
        EXPECT_FALSE(queue_.takePixels(image));
        const std::vector<std::string> logged(buffers() ? 1 : 2, path(c.logged) + ": " + c.reason);
        EXPECT_EQ(log.messages(), logged);
    }
}

TEST_P(QueueOnDrivers, EqualRequestsShareOneTicketWithTheCache) {
    const std::string name = path("rgba.png");
    const int first = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
    const int second = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
    const int third = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    // Other parameters, or no cache, are other requests.
    Ky::TextureParams other = linearParams();
    other.maxAnisotropy = 2;
    const int different = queue_.requestTexture2d(name.c_str(), other, 0, true);
    const int uncached = queue_.requestTexture2d(name.c_str(), linearParams(), 0, false);
    const int oneD = queue_.requestTexture1d(name.c_str(), linearParams(), 0, true);
    EXPECT_NE(different, first);
    EXPECT_NE(uncached, first);
    EXPECT_NE(oneD, first);

    std::shared_ptr<Ky::Texture> a = queue_.takeTexture(first);
    std::shared_ptr<Ky::Texture> b = queue_.takeTexture(first);
    ASSERT_TRUE(a);
    EXPECT_EQ(b, a);
    // One reference is left: the third take still gets it, and frees the slot.
    std::shared_ptr<Ky::Texture> c = queue_.takeTexture(first);
    EXPECT_EQ(c, a);
    EXPECT_FALSE(queue_.takeTexture(first));
    EXPECT_NE(queue_.takeTexture(different), a);
    EXPECT_NE(queue_.takeTexture(uncached), a);
    std::shared_ptr<Ky::Texture> oneDTexture = queue_.takeTexture(oneD);
    ASSERT_TRUE(oneDTexture);
    EXPECT_EQ(oneDTexture->target(), GLenum(GL_TEXTURE_1D));

    // A texture still alive in the cache needs no decoding at all, and the synchronous loader
    // finds the same one.
    const int opened = files_->opened;
    const int cached = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
    EXPECT_EQ(queue_.takeTexture(cached), a);
    EXPECT_EQ(files_->opened, opened);
    EXPECT_EQ(Ky::Texture::load2d(name, linearParams(), 0, true, *files_), a);
}

TEST_P(QueueOnDrivers, WithoutTheCacheEveryRequestDecodes) {
    const std::string name = path("rgb.png");
    const int first = queue_.requestTexture2d(name.c_str(), linearParams(), 0, false);
    const int second = queue_.requestTexture2d(name.c_str(), linearParams(), 0, false);
    EXPECT_NE(first, second);
    std::shared_ptr<Ky::Texture> a = queue_.takeTexture(first);
    std::shared_ptr<Ky::Texture> b = queue_.takeTexture(second);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->id(), b->id());
}

// Textures made elsewhere from pictures decoded ahead (a reload's): a cached 2D request or load of
// such a file opens nothing; the request waits for the cache, and taken before the wait ends it
// gives nothing at once, as the load does. Once the file is no longer awaited the request takes
// the texture the cache records, or else decodes.
TEST_P(QueueOnDrivers, RequestsOfTexturesMadeElsewhereWaitForTheCache) {
    const std::string made = path("rgba.png");
    const std::string notMade = path("rgb.png");
    Ky::TextureParams others = linearParams();
    others.maxAnisotropy = 2;
    queue_.awaitTexturesMadeOf({made, notMade});
    const int opened = files_->opened;
    const int first = queue_.requestTexture2d(made.c_str(), linearParams(), 0, true);
    const int second = queue_.requestTexture2d(made.c_str(), linearParams(), 0, true);
    const int takenEarly = queue_.requestTexture2d(made.c_str(), others, 0, true);
    const int decodedLater = queue_.requestTexture2d(notMade.c_str(), linearParams(), 0, true);
    EXPECT_FALSE(Ky::Texture::load2d(made, linearParams(), 0, true, *files_));
    EXPECT_EQ(files_->opened, opened);
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first);
    const std::vector<TextureCacheKey> asked =
        queue_.textureRequestsOf(made.c_str(), GL_TEXTURE_2D);
    ASSERT_EQ(asked.size(), 2u);
    // Without the cache, or as a 1D texture, a request decodes as always.
    const int uncached = queue_.requestTexture2d(made.c_str(), linearParams(), 0, false);
    const int oneD = queue_.requestTexture1d(made.c_str(), linearParams(), 0, true);
    EXPECT_TRUE(queue_.takeTexture(uncached));
    EXPECT_TRUE(queue_.takeTexture(oneD));
    EXPECT_FALSE(queue_.takeTexture(takenEarly));
    EXPECT_FALSE(queue_.takeTexture(takenEarly)) << "the early take freed its slot";

    // Made elsewhere: the load finds it too.
    const TextureCacheKey& key = asked[0].params == linearParams() ? asked[0] : asked[1];
    const std::shared_ptr<Ky::Texture> madeTexture = TextureCache::instance().insert(
        key, Ky::TextureDesc::fromFile2d(made.c_str(), key.params, key.internalFormat, *files_));
    ASSERT_TRUE(madeTexture);
    EXPECT_EQ(Ky::Texture::load2d(made, linearParams(), 0, true, *files_), madeTexture);
    const int openedBeforeTheEnd = files_->opened;
    queue_.awaitTexturesMadeOf({});
    EXPECT_EQ(queue_.takeTexture(first), madeTexture);
    EXPECT_EQ(queue_.takeTexture(first), madeTexture);
    const std::shared_ptr<Ky::Texture> decoded = queue_.takeTexture(decodedLater);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(readBack(*decoded),
              expectedTexels(pictureOf(pngVariants()[6]), Kind::Rgb, false, true));
    EXPECT_GT(files_->opened, openedBeforeTheEnd);

    // Without decoding the rest, or once the workers are stopped, a request left waiting fails
    // (its take never waits for a job that no worker runs).
    for (const bool stopped : {false, true}) {
        Ky::ImageQueue queue;
        queue.start(1);
        const std::string name = path("oblong.png");
        queue.awaitTexturesMadeOf({name});
        const int ticket = queue.requestTexture2d(name.c_str(), linearParams(), 0, true);
        ASSERT_GE(ticket, 0);
        if (stopped)
            queue.stop();
        queue.awaitTexturesMadeOf({}, stopped);
        EXPECT_FALSE(queue.takeTexture(ticket)) << stopped;
    }
}

// A texture recorded in the texture cache under a request's key after the request (made elsewhere
// meanwhile, as a reload makes that of a saved picture) is the one the request's take gives: the
// take makes no second texture, which recorded over that one would leave both alive and the cache
// recording the one that goes first.
TEST_P(QueueOnDrivers, ATakeGivesTheTextureMadeElsewhereSinceItsRequest) {
    const std::string name = path("rgba.png");
    const int ticket = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
    ASSERT_GE(ticket, 0);
    const std::vector<TextureCacheKey> asked =
        queue_.textureRequestsOf(name.c_str(), GL_TEXTURE_2D);
    ASSERT_EQ(asked.size(), 1u);
    const TextureCacheKey& key = asked[0];
    const std::shared_ptr<Ky::Texture> made = TextureCache::instance().insert(
        key, Ky::TextureDesc::fromFile2d(name.c_str(), key.params, key.internalFormat, *files_));
    ASSERT_TRUE(made);
    std::shared_ptr<Ky::Texture> taken = queue_.takeTexture(ticket);
    EXPECT_EQ(taken.get(), made.get());
    taken.reset();
    EXPECT_EQ(TextureCache::instance().find(key).get(), made.get());
}

// The file saved again while its textures are made elsewhere (a reload's decoding started again
// with the save): a request that waits for them is kept waiting, decoding nothing, and once the
// wait ends takes the texture made of the file as it is now, whose picture was decoded once. A
// save after that texture was made is decoded as always.
TEST_P(QueueOnDrivers, ARequestWaitingForTexturesMadeElsewhereIsKeptThroughASaveOfItsFile) {
    const std::string name = path("saved twice.png");
    std::filesystem::copy_file(path("rgba.png"), name,
                               std::filesystem::copy_options::overwrite_existing);
    const auto save = [&] {
        std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) +
                                                   std::chrono::seconds(1));
    };
    for (const bool savedSinceMade : {false, true}) {
        SCOPED_TRACE(savedSinceMade ? "saved again after the texture was made" : "");
        queue_.awaitTexturesMadeOf({name});
        const int waiting = queue_.requestTexture2d(name.c_str(), linearParams(), 0, true);
        ASSERT_GE(waiting, 0);
        save();
        const int opened = files_->opened;
        queue_.awaitTexturesMadeOf({name});
        EXPECT_EQ(files_->opened, opened) << "the waiting request decoded its picture at the save";
        const std::vector<TextureCacheKey> asked =
            queue_.textureRequestsOf(name.c_str(), GL_TEXTURE_2D);
        ASSERT_EQ(asked.size(), 1u) << "the waiting request was dropped at the save";
        // Made as a reload makes it: under the request's key, at the time of the picture decoded.
        TextureCacheKey key = asked[0];
        key.modifiedTime = files_->modifiedTime(name.c_str());
        const std::shared_ptr<Ky::Texture> made = TextureCache::instance().insert(
            key,
            Ky::TextureDesc::fromFile2d(name.c_str(), key.params, key.internalFormat, *files_));
        ASSERT_TRUE(made);
        if (savedSinceMade)
            save();
        const int openedBeforeTheEnd = files_->opened;
        queue_.awaitTexturesMadeOf({});
        const std::shared_ptr<Ky::Texture> taken = queue_.takeTexture(waiting);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken == made, !savedSinceMade);
        EXPECT_EQ(files_->opened > openedBeforeTheEnd, savedSinceMade);
    }
}

INSTANTIATE_TEST_SUITE_P(PixelBuffers, QueueOnDrivers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Pbo") : std::string("NoPbo");
                         });

TEST_F(QueueFiles, TakesOfUnknownTicketsReturnAtOnce) {
    for (const int ticket : {-1, -32768, 32767, 1000000})
        EXPECT_FALSE(queue_.takeTexture(ticket)) << ticket;
    EXPECT_FALSE(queue_.takeImage(-1));
    EXPECT_FALSE(queue_.takePixels(int(queue_.slotCount())));
}

TEST_F(QueueFiles, ImageRequestsGiveImagesAndPixels) {
    const std::string name = path("rgba.png");
    const int pixels = queue_.requestImage(name.c_str(), true, false, true, false);
    const int shared = queue_.requestImage(name.c_str(), true, false, false, true);
    EXPECT_EQ(shared, pixels) << "the pixels bit is not compared";
    const int flipped = queue_.requestImage(name.c_str(), true, true, false, true);
    EXPECT_NE(flipped, pixels);

    std::shared_ptr<Ky::ImageQueue::PixelBuffer> buffer = queue_.takePixels(pixels);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width, pictureWidth);
    EXPECT_EQ(buffer->height, pictureHeight);
    const Picture picture = pictureOf(pngVariants()[9]);
    // Storage order: mirrored, not flipped; each byte times 1/255.
    const auto& expected = picture.at(pictureWidth - 1, 0);
    EXPECT_FLOAT_EQ(buffer->pixels[0].r, expected[0] * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(buffer->pixels[0].a, expected[3] * (1.0f / 255.0f));

    std::shared_ptr<Ky::Image> image = queue_.takeImage(shared);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->buffer()) << "image requests decode into memory";
    EXPECT_FALSE(image->bgr());
    EXPECT_EQ(image->pixels().size(), std::size_t(pictureWidth * pictureHeight * 4));
    std::shared_ptr<Ky::Image> flippedImage = queue_.takeImage(flipped);
    ASSERT_TRUE(flippedImage);
    EXPECT_NE(flippedImage->pixels(), image->pixels());
}

TEST_F(QueueFiles, FreeSlotsAreReused) {
    const int kept = queue_.requestImage(path("grey.png").c_str(), false, false, false, false);
    ASSERT_GE(kept, 0);
    // Request after request behind a ticket that is not taken yet: the table does not grow.
    for (int i = 0; i < 200; ++i) {
        const int ticket =
            queue_.requestImage(path("grey.png").c_str(), false, false, false, false);
        ASSERT_GE(ticket, 0);
        EXPECT_TRUE(queue_.takeImage(ticket));
    }
    EXPECT_LE(queue_.slotCount(), std::size_t(kept + 2));
    EXPECT_TRUE(queue_.takeImage(kept));
}

TEST_F(QueueFiles, ACubeMapFindsItsFacesInFreedSlots) {
    // Free slots between live ones: the seven slots of a cube map are one run.
    int tickets[10];
    for (int& ticket : tickets)
        ticket = queue_.requestImage(path("grey.png").c_str(), false, false, false, false);
    for (int i = 1; i < 9; ++i)
        EXPECT_TRUE(queue_.takeImage(tickets[i]));
    std::string names[6];
    const char* faces[6];
    for (int face = 0; face < 6; ++face) {
        names[face] = path("face" + std::to_string(face) + ".png");
        faces[face] = names[face].c_str();
    }
    const int cube = queue_.requestTextureCube(faces, linearParams(), 0, false);
    EXPECT_EQ(cube, tickets[1] + 6);
    EXPECT_TRUE(queue_.takeTexture(cube));
    EXPECT_TRUE(queue_.takeImage(tickets[0]));
    EXPECT_TRUE(queue_.takeImage(tickets[9]));
}

TEST_F(QueueFiles, StopFinishesTheQueuedJobsAndRefusesNewOnes) {
    Ky::ImageQueue queue;
    EXPECT_EQ(queue.requestImage(path("grey.png").c_str(), false, false, false, false), -1)
        << "no workers yet";
    EXPECT_EQ(queue.requestTexture2d(path("grey.png").c_str(), linearParams(), 0, false), -1);
    queue.start(2);
    EXPECT_EQ(queue.workerCount(), 2u);
    std::vector<int> tickets;
    for (int i = 0; i < 12; ++i)
        tickets.push_back(
            queue.requestTexture2d(path("rgb.png").c_str(), linearParams(), 0, false));
    queue.stop();
    queue.stop();
    EXPECT_FALSE(queue.isRunning());
    const char* faces[6] = {"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(queue.requestTextureCube(faces, linearParams(), 0, false), -1);
    EXPECT_EQ(queue.requestImage(path("grey.png").c_str(), false, false, false, false), -1);
    // Every job queued before the stop was decoded: the takes still get their textures.
    for (const int ticket : tickets)
        EXPECT_TRUE(queue.takeTexture(ticket)) << ticket;
    // A second start runs again.
    queue.start(1);
    const int ticket = queue.requestImage(path("grey.png").c_str(), false, false, false, false);
    EXPECT_TRUE(queue.takeImage(ticket));
}

TEST_F(QueueFiles, TheSlotTableIsBoundedAndTicketsNeverOverflow) {
    Ky::ImageQueue queue;
    queue.start(2);
    const std::string missing = path("missing.png");
    std::vector<int> tickets;
    for (int i = 0; i < Ky::ImageQueue::maxSlots; ++i) {
        const int ticket = queue.requestImage(missing.c_str(), false, false, false, false);
        ASSERT_EQ(ticket, i);
        tickets.push_back(ticket);
    }
    // The table is full: refused, not a negative or wrapped ticket.
    EXPECT_EQ(queue.requestImage(missing.c_str(), false, false, false, false), -1);
    EXPECT_EQ(queue.requestTexture2d(missing.c_str(), linearParams(), 0, false), -1);
    // One ticket given back makes room again, in the slot it freed.
    EXPECT_FALSE(queue.takeImage(tickets[100]));
    EXPECT_EQ(queue.requestImage(missing.c_str(), false, false, false, false), 100);
    for (const int ticket : tickets)
        EXPECT_FALSE(queue.takeImage(ticket));
}

TEST_F(QueueFiles, ClearReleasesWhatWasNeverTaken) {
    // With workers still running: clear stops them first, so no ticket is left waiting.
    Ky::ImageQueue queue;
    queue.start(2);
    std::vector<int> tickets;
    for (int i = 0; i < 5; ++i)
        tickets.push_back(
            queue.requestTexture2d(path("rgb.png").c_str(), linearParams(), 0, false));
    queue.clear();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(queue.slotCount(), 0u);
    for (const int ticket : tickets)
        EXPECT_FALSE(queue.takeTexture(ticket));
}

} // namespace

} // namespace image_queue_test
