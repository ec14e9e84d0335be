// Image storage: the allocation rule, in ordinary memory and in mapped pixel-unpack buffers, and
// the flags that keep a prepared buffer mapped and its size fixed.

#include "base/direct_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/pictures/image.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/image_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace image_buffer_test {

namespace {

using ::testing::IsEmpty;

// Adds a check after each case that the state cache still agrees with GL and that no GL error is
// pending.
class ImageStorage : public KyTest::GlStateTest {
protected:
    void TearDown() override {
        // Both checks run before the base TearDown, so they see the state just as the case left
        // it.
        EXPECT_THAT(KyTest::differencesFromGl(glStateCache), IsEmpty());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }
};

TEST_F(ImageStorage, RefusedAllocationsLeaveTheImageAsItWas) {
    for (const bool buffers : {false, true}) {
        SCOPED_TRACE(buffers ? "buffer objects" : "memory");
        Ky::Image image(buffers);
        // Gives the image a known shape, 3 channels at 4 x 2, that each refusal below must leave
        // alone.
        std::uint8_t* data = image.allocate(3, 4, 2);
        ASSERT_NE(data, nullptr);
        struct Case {
            unsigned channels;
            std::uint32_t width;
            std::uint32_t height;
        };
        // Each case breaks one limit: channels above 4 or at 0, a side of 0, or a side one past
        // 16384.
        for (const Case& c : {Case{5, 4, 4}, Case{0, 4, 4}, Case{1, 0, 4}, Case{1, 4, 0},
                              Case{1, 16385, 1}, Case{1, 1, 16385}}) {
            EXPECT_EQ(image.allocate(c.channels, c.width, c.height), nullptr);
            EXPECT_EQ(image.channels(), 3u);
            EXPECT_EQ(image.width(), 4u);
            EXPECT_EQ(image.height(), 2u);
            // The same address shows that the request is judged before the existing storage is
            // touched.
            EXPECT_EQ(image.data(), data);
        }
        // A side of exactly 16384 is still accepted, in either direction.
        EXPECT_NE(image.allocate(1, 16384, 1), nullptr);
        EXPECT_NE(image.allocate(2, 1, 16384), nullptr);
    }
}

TEST_F(ImageStorage, BufferImagesAreMappedPixelUnpackBuffers) {
    Ky::Image image(true);
    std::uint8_t* data = image.allocate(4, 8, 8);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(image.buffer());
    EXPECT_EQ(image.buffer()->target(), GLenum(GL_PIXEL_UNPACK_BUFFER));
    // 4 channels x 8 x 8 = 256 bytes, with no padding between rows.
    EXPECT_EQ(image.buffer()->size(), 256u);
    EXPECT_EQ(image.buffer()->usage(), GLenum(GL_STREAM_DRAW));
    // The in-memory pixels stay empty when a buffer holds the image, so emptiness there does not
    // mean an invalid image.
    EXPECT_TRUE(image.pixels().empty());
    EXPECT_TRUE(image.isValid());
    std::memset(data, 0x5A, image.byteSize());

    // The same size again: the same address, and not a single GL call.
    {
        KyTest::GlCallCounter counter;
        EXPECT_EQ(image.allocate(4, 8, 8), data);
        EXPECT_EQ(counter.total(), 0u);
    }
    // keepMapped holds the mapping against an unforced unmap.
    image.setKeepMapped(true);
    EXPECT_FALSE(image.unmap(false));
    EXPECT_EQ(image.data(), data);
    EXPECT_TRUE(image.unmap(true));
    EXPECT_EQ(image.data(), nullptr);
    // Nothing is mapped any more, so even a forced unmap reports false; the image stays valid
    // because its buffer still holds the storage.
    EXPECT_FALSE(image.unmap(true));
    EXPECT_TRUE(image.isValid());

    // Unmapped: the same size maps the same buffer again; another size respecifies it.
    const std::uint32_t id = image.buffer()->id();
    EXPECT_NE(image.allocate(4, 8, 8), nullptr);
    EXPECT_EQ(image.buffer()->id(), id);
    // The line above mapped the buffer again and keepMapped is still set, so that flag holds off
    // an unforced unmap but not a change of size: 1 x 3 x 5 = 15 bytes.
    EXPECT_NE(image.allocate(1, 3, 5), nullptr);
    EXPECT_EQ(image.buffer()->id(), id);
    EXPECT_EQ(image.buffer()->size(), 15u);

    // Turning buffer objects off releases the buffer; the dimensions stay.
    image.setAllowBufferObject(false);
    EXPECT_FALSE(image.buffer());
    EXPECT_EQ(image.data(), nullptr);
    EXPECT_FALSE(image.isValid());
    EXPECT_EQ(image.width(), 3u);
    // The shape equals the one still recorded, but the storage went with the buffer, so matching
    // dimensions alone must not count as already allocated.
    EXPECT_NE(image.allocate(1, 3, 5), nullptr);
    EXPECT_EQ(image.pixels().size(), 15u);
}

TEST_F(ImageStorage, WithoutPixelBufferObjectsImagesUseMemory) {
    TextureTests::DriverPose pose;
    pose.withoutPixelBufferObjects();
    // Buffers are asked for, but without driver support the image falls back to memory and makes
    // no GL call.
    Ky::Image image(true);
    KyTest::GlCallCounter counter;
    std::uint8_t* data = image.allocate(2, 5, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(image.buffer());
    EXPECT_EQ(image.pixels().size(), 30u);
    EXPECT_EQ(data, image.pixels().data());
    EXPECT_EQ(counter.total(), 0u);
    // In memory an unforced unmap succeeds too: it withdraws the data pointer, while the pixels
    // stay and keep the image valid.
    EXPECT_TRUE(image.unmap(false));
    EXPECT_EQ(image.data(), nullptr);
    EXPECT_TRUE(image.isValid());
}

TEST_F(ImageStorage, ALockedImageRefusesAnyOtherSize) {
    for (const bool buffers : {false, true}) {
        SCOPED_TRACE(buffers ? "buffer objects" : "memory");
        Ky::Image image(buffers);
        image.setKeepMapped(true);
        std::uint8_t* data = image.allocate(3, 4, 4);
        ASSERT_NE(data, nullptr);
        image.setStorageLocked(true);
        KyTest::GlCallCounter counter;
        EXPECT_EQ(image.allocate(3, 4, 4), data);
        // A request for the locked size is not a refusal, so the flag is still clear here.
        EXPECT_FALSE(image.refusedLockedAllocation());
        // The lock covers the channel count as well as the sides: 4 x 4 x 4 is refused although
        // only the channels differ from 3 x 4 x 4.
        EXPECT_EQ(image.allocate(4, 4, 4), nullptr);
        EXPECT_EQ(image.allocate(3, 8, 4), nullptr);
        EXPECT_TRUE(image.refusedLockedAllocation());
        EXPECT_EQ(image.data(), data);
        EXPECT_EQ(image.channels(), 3u);
        EXPECT_EQ(counter.total(), 0u) << "a locked image never reaches GL";
        image.setKeepMapped(false);
        image.setStorageLocked(false);
    }
}

TEST_F(ImageStorage, SwapExchangesEverything) {
    Ky::Image a(true);
    Ky::Image b(false);
    std::uint8_t* mapped = a.allocate(4, 2, 2);
    a.setKeepMapped(true);
    a.setBgr(true);
    std::uint8_t* memory = b.allocate(1, 3, 1);
    // Storage changes hands without being copied, so both addresses taken above stay good but now
    // belong to the other image. The mapping and the flags go along with it.
    a.swap(b);
    EXPECT_EQ(a.data(), memory);
    EXPECT_EQ(a.channels(), 1u);
    EXPECT_FALSE(a.allowBufferObject());
    EXPECT_FALSE(a.bgr());
    EXPECT_EQ(b.data(), mapped);
    EXPECT_TRUE(b.buffer());
    EXPECT_TRUE(b.keepMapped());
    EXPECT_TRUE(b.bgr());
    // Unlike turning buffer objects off, which keeps the dimensions, a reset also clears the shape
    // and the keepMapped flag.
    b.reset(false);
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.channels(), 0u);
    EXPECT_FALSE(b.keepMapped());
}

TEST_F(ImageStorage, DecodersWriteStraightIntoTheMappedBuffer) {
    ScratchDirectory directory;
    const ImageFixtures::PngVariant& variant = ImageFixtures::pngVariants()[9];
    const std::string name = ImageFixtures::makePng(directory, variant);
    Kyen::DirectFileSystem files;
    // Prepared as the image queue prepares it: mapped, kept mapped, locked to its size.
    Ky::Image image(true);
    image.setKeepMapped(true);
    // The file's header alone gives the shape, so the storage exists before any pixel is decoded.
    std::uint8_t* mapped = image.allocate(Ky::Image::readInfo(name.c_str(), files, true));
    ASSERT_NE(mapped, nullptr);
    // From here a decoder that asked for another shape would be refused instead of replacing the
    // mapped storage.
    image.setStorageLocked(true);
    {
        // GL calls need a context current on the calling thread, so a load that makes none can
        // also run on a thread without one.
        KyTest::GlCallCounter counter;
        ASSERT_TRUE(image.load(name.c_str(), files, true, false, true));
        EXPECT_EQ(counter.total(), 0u);
    }
    EXPECT_EQ(image.data(), mapped);
    // The bytes are copied out while the mapping is live; the address is void after the unmap
    // below.
    EXPECT_EQ(std::vector<std::uint8_t>(mapped, mapped + image.byteSize()),
              ImageFixtures::expectedBytes(ImageFixtures::pictureOf(variant), variant.kind, true,
                                           false, true));
    // Forced, because keepMapped is still set and would hold off an ordinary unmap.
    image.unmap(true);
}

} // namespace

} // namespace image_buffer_test
