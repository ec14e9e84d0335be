// Texture storage imported from Vulkan's memory: its allocation touches none of it (the process's
// resident memory does not grow by the texture's size), its pages are warmed beside before the
// first upload, the texture's deletion frees the memory object and its pages, a texture deleted
// before it is done (warming or not) frees them too, and without a Vulkan driver there is no
// source (the textures then take their storage from GL, as stepped_texture_test checks).

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_memory_objects.h"
#include "gfx/objects/stepped_texture.h"
#include "gfx/objects/texture.h"
#include "gfx/objects/vulkan_storage.h"
#include "gfx/pictures/image.h"
#include "tests/gfx/gl/texture_test_support.h"
#include "tests/support/gl_state_test_support.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace vulkan_storage_test {

namespace {

// The process's resident memory in bytes (shared pages included: imported storage is a mapping
// of shared memory).
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    statm >> total >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// The source the tests are given, recording the memory objects it gives and whether it warms
// them; warming may be left out, so that the pages are touched by the uploads alone.
class RecordingStorage : public Ky::ImportedStorage {
public:
    explicit RecordingStorage(const Ky::ImportedStorage& source) : source_(source) {}

    Storage storage2d(std::uint32_t texture, int levels, std::uint32_t internalFormat,
                      std::int32_t width, std::int32_t height) const override {
        Storage given = source_.storage2d(texture, levels, internalFormat, width, height);
        given_.push_back(given.memoryObject);
        warmed_.push_back(given.warmer != nullptr);
        if (!warming)
            given.warmer.reset();
        return given;
    }

    const std::vector<std::uint32_t>& given() const { return given_; }
    const std::vector<bool>& warmed() const { return warmed_; }

    bool warming = true;

private:
    const Ky::ImportedStorage& source_;
    mutable std::vector<std::uint32_t> given_;
    mutable std::vector<bool> warmed_;
};

class VulkanStorage : public KyTest::GlStateTest {
protected:
    void SetUp() override {
        KyTest::GlStateTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vulkan_ = Ky::VulkanStorage::open();
        ASSERT_TRUE(vulkan_) << "no Vulkan device of the context's (mesa-vulkan-drivers)";
        recording_ = std::make_unique<RecordingStorage>(*vulkan_);
    }

    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        KyTest::GlStateTest::TearDown();
    }

    // A picture of width x height colour pixels, every byte written (so resident).
    static void paint(Ky::Image& image, std::uint32_t width, std::uint32_t height) {
        std::uint8_t* pixels = image.allocate(4, width, height);
        ASSERT_NE(pixels, nullptr);
        std::memset(pixels, 0x5a, image.byteSize());
    }

    std::unique_ptr<Ky::VulkanStorage> vulkan_;
    std::unique_ptr<RecordingStorage> recording_;
};

// 16 MB in level 0, 21 MB with the levels: a storage filled at allocation would show many times
// over any other growth of the process.
TEST_F(VulkanStorage, TheAllocationTouchesNoneOfTheStorageAndTheTexturesDeletionFreesIt) {
    constexpr std::uint32_t width = 2048;
    constexpr std::uint32_t height = 2048;
    constexpr std::size_t levelZero = std::size_t(width) * height * 4;
    Ky::Image image;
    paint(image, width, height);
    recording_->warming = false;
    Ky::SteppedTexture2d stepped(image, TextureTests::linearParams(GL_LINEAR_MIPMAP_LINEAR), 0,
                                 recording_.get());

    const std::size_t beforeAllocation = residentBytes();
    EXPECT_EQ(stepped.step(levelZero), 0u);
    const std::size_t afterAllocation = residentBytes();
    ASSERT_EQ(recording_->given().size(), 1u);
    const std::uint32_t memoryObject = recording_->given()[0];
    ASSERT_NE(memoryObject, 0u);
    EXPECT_TRUE(glIsMemoryObjectEXT(memoryObject));
    EXPECT_LT(afterAllocation, beforeAllocation + levelZero / 8)
        << "resident memory grew by " << (afterAllocation - beforeAllocation) << " bytes";

    while (!stepped.done())
        stepped.step(levelZero / 4);
    std::shared_ptr<Ky::Texture> texture = Ky::Texture::fromDesc(stepped.take());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->desc().memoryObject, memoryObject);
    // The Vulkan source may go before its textures: they hold their own memory.
    vulkan_.reset();
    EXPECT_EQ(TextureTests::readBack(*texture, 0, 11).size(), 1u);
    const std::uint32_t id = texture->id();
    const std::size_t uploaded = residentBytes();
    EXPECT_GT(uploaded, afterAllocation + levelZero / 2) << "the uploads wrote the storage";

    texture.reset();
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_FALSE(glIsMemoryObjectEXT(memoryObject));
    EXPECT_LT(residentBytes(), uploaded - levelZero / 2) << "the storage's pages are freed";
}

// The storage's pages (21 MB with the levels) are all read before the first upload writes them,
// which then writes no more than its budget: the memory grows by the storage's size in all.
TEST_F(VulkanStorage, TheStoragesPagesAreWarmedBeforeTheFirstUpload) {
    constexpr std::uint32_t side = 2048;
    constexpr std::size_t levelZero = std::size_t(side) * side * 4;
    constexpr std::size_t budget = std::size_t(1) << 20;
    Ky::Image image;
    paint(image, side, side);
    Ky::SteppedTexture2d stepped(image, Ky::TextureParams::defaults, 0, recording_.get());
    const std::size_t beforeAllocation = residentBytes();
    EXPECT_EQ(stepped.step(budget), 0u);
    ASSERT_EQ(recording_->warmed(), std::vector<bool>{true});
    std::size_t written = 0;
    while (written == 0 && !stepped.done())
        written = stepped.step(budget);
    EXPECT_EQ(written, budget);
    EXPECT_GT(residentBytes(), beforeAllocation + levelZero + levelZero / 4)
        << "the pages of every level are in memory";
    while (!stepped.done())
        stepped.step(budget);
    EXPECT_NE(stepped.take().id, 0u);
}

// Deleted before it is done, a texture deletes its memory object: after its allocation and an
// upload, or while its storage (21 MB) is being warmed.
TEST_F(VulkanStorage, ATextureDeletedBeforeItIsDoneDeletesItsMemoryObject) {
    struct Case {
        std::uint32_t side;
        bool warmed;
    };
    for (const Case c : {Case{64, false}, Case{2048, true}}) {
        SCOPED_TRACE(c.side);
        Ky::Image image;
        paint(image, c.side, c.side);
        {
            Ky::SteppedTexture2d stepped(image, Ky::TextureParams::defaults, 0, recording_.get());
            stepped.step(c.side * 4);
            if (!c.warmed)
                stepped.step(c.side * 4);
            ASSERT_FALSE(recording_->given().empty());
            EXPECT_TRUE(glIsMemoryObjectEXT(recording_->given().back()));
            EXPECT_EQ(recording_->warmed().back(), c.warmed);
        }
        EXPECT_FALSE(glIsMemoryObjectEXT(recording_->given().back()));
    }
}

// A size beyond the device's limits, and a format it cannot measure, are not imported: the texture
// is left without storage, for GL to give it.
TEST_F(VulkanStorage, WhatCannotBeImportedLeavesTheTextureWithoutStorage) {
    KyTest::GlTextureNames names(2);
    EXPECT_EQ(vulkan_->storage2d(names[0], 1, GL_RGBA8, 1 << 20, 1).memoryObject, 0u);
    EXPECT_EQ(vulkan_->storage2d(names[1], 1, GL_RGBA16F, 16, 16).memoryObject, 0u);
    for (int i = 0; i < 2; ++i) {
        ActiveTextureBindingGuard binding(GL_TEXTURE_2D, names[std::size_t(i)]);
        GLint immutable = GL_TRUE;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        EXPECT_EQ(immutable, GL_FALSE) << i;
    }
}

using VulkanStorageWithoutADriver = KyTest::GlStateTest;

TEST_F(VulkanStorageWithoutADriver, IsNotMade) {
    const ScopedEnvironment noDriver("VK_DRIVER_FILES", "/nonexistent");
    const ScopedEnvironment noIcd("VK_ICD_FILENAMES", "/nonexistent");
    EXPECT_EQ(Ky::VulkanStorage::open(), nullptr);
}

} // namespace

} // namespace vulkan_storage_test
