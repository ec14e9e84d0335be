/*
 * Exercises Ky::HwBuffer and its scoped mapping, Ky::BufferMapping, on a live GL context, with
 * each case run once through direct state access and once through binding. The fixture picks the
 * path: it skips the first when the driver lacks the extension and hides the extension for the
 * second. Cases create a buffer, write to it by upload or mapping, and compare the store with
 * bytes worked out in ordinary memory. Call counters and binding queries check the other half:
 * which GL calls were made and which bindings they left behind.
 */
#include "gfx/objects/hw_buffer.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/gfx/feature_pose.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace hw_buffer_test {

namespace {

using Ky::BufferMapping;
using Ky::HwBuffer;
namespace Ext = Ky::GlExtension;

// Values wrap after 255, so counting(8, 200) gives 200 to 207 and a run longer than 256 bytes
// repeats.
std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The store's bytes, read without the buffer's own functions.
std::vector<std::uint8_t> storeOf(const HwBuffer& buffer) {
    std::vector<std::uint8_t> bytes(buffer.size());
    GLint previous = 0;
    // The copy-read binding is saved and put back, so reading a store leaves no trace in the
    // binding state. The buffer must not be mapped here, as GL refuses glGetBufferSubData on an
    // ordinarily mapped store.
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer.id());
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
    glBindBuffer(GL_COPY_READ_BUFFER, GLuint(previous));
    return bytes;
}

GLuint glBinding(GLenum query) {
    GLint name = 0;
    glGetIntegerv(query, &name);
    return GLuint(name);
}

// Every case runs with direct state access (true) and on the bind path (false).
class HwBufferTest : public KyTest::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would still run for a case already skipped.
        if (IsSkipped())
            return;
        if (GetParam() && !hasGlExtension(Ext::ExtDirectStateAccess))
            GTEST_SKIP() << "the driver lacks GL_EXT_direct_state_access";
        if (!GetParam())
            pose_.emplace(std::initializer_list<unsigned>{Ext::ExtDirectStateAccess});
    }
    void TearDown() override { pose_.reset(); }

    // Empty on the direct state access path; on the bind path it hides the extension from SetUp
    // until TearDown.
    std::optional<KyTest::WithoutExtensions> pose_;
};

INSTANTIATE_TEST_SUITE_P(Paths, HwBufferTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dsa" : "Bind"; });

TEST_P(HwBufferTest, CreatesFillsAndMaps) {
    const auto bytes = counting(64);
    auto buffer =
        HwBuffer::createWithData(GL_ARRAY_BUFFER, bytes.size(), bytes.data(), GL_STATIC_DRAW);
    ASSERT_TRUE(buffer);
    EXPECT_NE(buffer->id(), 0u);
    EXPECT_EQ(buffer->target(), GLenum(GL_ARRAY_BUFFER));
    EXPECT_EQ(buffer->size(), 64u);
    EXPECT_EQ(buffer->usage(), GLenum(GL_STATIC_DRAW));
    EXPECT_EQ(storeOf(*buffer), bytes);

    const void* mapped = buffer->map(GL_READ_ONLY);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, bytes.data(), bytes.size()), 0);
    // Unmapped before the upload below, because GL rejects glBufferSubData on a store that is
    // still mapped.
    buffer->unmap();

    const auto patch = counting(8, 200);
    // Bytes 4 to 11 become 200 to 207; the others keep their counted values.
    buffer->setSubData(4, patch.size(), patch.data());
    auto expected = bytes;
    std::copy(patch.begin(), patch.end(), expected.begin() + 4);
    EXPECT_EQ(storeOf(*buffer), expected);

    auto empty = HwBuffer::create(GL_PIXEL_UNPACK_BUFFER);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->usage(), 0u);
}

TEST_P(HwBufferTest, MapsRangesAndTails) {
    auto buffer =
        HwBuffer::createWithData(GL_ARRAY_BUFFER, 64, counting(64).data(), GL_DYNAMIC_DRAW);
    ASSERT_TRUE(buffer);
    {
        // No length is given, so the mapping runs from 16 to the end: 64 - 16 = 48 bytes. The
        // block ends it before the next one, since GL allows a buffer one mapping at a time.
        BufferMapping tail(buffer, 16, GL_MAP_WRITE_BIT);
        ASSERT_NE(tail.data(), nullptr);
        std::memset(tail.data(), 0xAB, 48);
    }
    {
        BufferMapping middle(buffer, 8, 4, GL_MAP_WRITE_BIT);
        ASSERT_NE(middle.data(), nullptr);
        std::memset(middle.data(), 0xCD, 4);
    }
    // Bytes 12 to 15, between the two written ranges, must stay counted; a mapping with a wrong
    // offset would show there.
    auto expected = counting(64);
    std::fill(expected.begin() + 16, expected.end(), 0xAB);
    std::fill(expected.begin() + 8, expected.begin() + 12, 0xCD);
    EXPECT_EQ(storeOf(*buffer), expected);
}

TEST_P(HwBufferTest, WithoutMapBufferRangeOnlyTheWholeBufferMaps) {
    KyTest::WithoutExtensions pose({Ext::ArbMapBufferRange}); // on top of the fixture's pose
    auto buffer =
        HwBuffer::createWithData(GL_ARRAY_BUFFER, 64, counting(64).data(), GL_STREAM_DRAW);
    ASSERT_TRUE(buffer);
    const char* const mapCall = GetParam() ? "glMapNamedBufferEXT" : "glMapBuffer";
    const char* const dataCall = GetParam() ? "glNamedBufferDataEXT" : "glBufferData";
    const int accessArgument = 1; // (id or target, access)

    // Counting starts after the creation, so its upload is not mistaken for the orphaning call.
    KyTest::GlCallCounter counter;
    // 16 + 48 reaches the end but does not start at 0, and 0 + 32 starts at 0 but stops short;
    // both count as partial.
    EXPECT_EQ(buffer->mapRange(16, 48, GL_MAP_WRITE_BIT), nullptr);
    EXPECT_EQ(buffer->mapRange(0, 32, GL_MAP_WRITE_BIT), nullptr);
    EXPECT_EQ(counter.total(), 0u) << "a partial range is refused without a GL call";

    void* whole = buffer->mapRange(0, 64, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    ASSERT_NE(whole, nullptr);
    buffer->unmap();
    ASSERT_EQ(counter.count(dataCall), 1u) << "the invalidated store is orphaned first";
    EXPECT_EQ(counter.callsOf(dataCall)[0].args[1], 64.0);
    // GL takes the usage after the data pointer, yet it is read at index 2: the indices follow the
    // recorded arguments, not GL's parameter list.
    EXPECT_EQ(counter.callsOf(dataCall)[0].args[2], double(GL_STREAM_DRAW));
    ASSERT_EQ(counter.count(mapCall), 1u);
    EXPECT_EQ(counter.callsOf(mapCall)[0].args[accessArgument], double(GL_WRITE_ONLY));

    const struct {
        GLbitfield flags;
        GLenum access;
    } accesses[] = {
        {GL_MAP_READ_BIT, GL_READ_ONLY},
        {GL_MAP_READ_BIT | GL_MAP_WRITE_BIT, GL_READ_WRITE},
        {GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT, GL_WRITE_ONLY},
    };
    for (const auto& access : accesses) {
        counter.clear();
        // From offset 0 the mapping spans all 64 bytes, so it is allowed. The invalidate-range
        // flag has no counterpart in glMapBuffer's access and leaves it GL_WRITE_ONLY.
        ASSERT_NE(buffer->mapFrom(0, access.flags), nullptr);
        buffer->unmap();
        ASSERT_EQ(counter.count(mapCall), 1u);
        EXPECT_EQ(counter.callsOf(mapCall)[0].args[accessArgument], double(access.access))
            << access.flags;
    }
}

TEST_P(HwBufferTest, BindPathRestoresTheCachedBindingAndDsaBindsNothing) {
    auto other = HwBuffer::create(GL_ARRAY_BUFFER);
    auto buffer = HwBuffer::create(GL_ARRAY_BUFFER);
    ASSERT_TRUE(other && buffer);
    // The work below is on the second buffer while this one stays bound, so a binding not put back
    // would show up as a different name.
    glStateCache.bindBuffer(other);
    {
        KyTest::GlCallCounter counter;
        buffer->setData(32, nullptr, GL_STATIC_DRAW);
        BufferMapping mapping(buffer, GL_WRITE_ONLY);
        ASSERT_NE(mapping.data(), nullptr);
        if (GetParam()) {
            EXPECT_EQ(counter.count("glBindBuffer"), 0u);
        }
    }
    // Checked after the block, so the unmap in the mapping's destructor is covered as well.
    EXPECT_EQ(glStateCache.bufferBinding(GL_ARRAY_BUFFER), other->id());
    EXPECT_EQ(glBinding(GL_ARRAY_BUFFER_BINDING), other->id());
    glStateCache.bindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_P(HwBufferTest, TargetsTheStateCacheDoesNotTrackWork) {
    auto buffer =
        HwBuffer::createWithData(GL_COPY_WRITE_BUFFER, 16, counting(16).data(), GL_STATIC_DRAW);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(storeOf(*buffer), counting(16));
    // Mapped only after storeOf has read the store, which GL would refuse during the mapping.
    // Declared after the buffer, it is also destroyed first.
    BufferMapping mapping(buffer, GL_READ_ONLY);
    ASSERT_NE(mapping.data(), nullptr);
    EXPECT_EQ(std::memcmp(mapping.data(), counting(16).data(), 16), 0);
}

TEST_P(HwBufferTest, MappingsUnmapOnceAndMoveTheirOwnership) {
    auto first = HwBuffer::createWithData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    auto second = HwBuffer::createWithData(GL_ELEMENT_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    ASSERT_TRUE(first && second);
    const char* const unmapCall = GetParam() ? "glUnmapNamedBufferEXT" : "glUnmapBuffer";
    KyTest::GlCallCounter counter;
    {
        BufferMapping a(first, GL_WRITE_ONLY);
        ASSERT_NE(a.data(), nullptr);
        BufferMapping b(std::move(a));
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_FALSE(a.buffer());
        EXPECT_NE(b.data(), nullptr);
        EXPECT_EQ(counter.count(unmapCall), 0u);

        BufferMapping c(second, GL_WRITE_ONLY);
        b = std::move(c); // unmaps the first buffer, takes the second's mapping
        EXPECT_EQ(counter.count(unmapCall), 1u);
        EXPECT_EQ(b.buffer(), second);
        EXPECT_EQ(c.data(), nullptr);

        BufferMapping none(nullptr, GL_WRITE_ONLY);
        EXPECT_EQ(none.data(), nullptr);
    }
    // The first unmap came from the move assignment and the second from b's destructor; the
    // moved-from mappings and the one without a buffer add none.
    EXPECT_EQ(counter.count(unmapCall), 2u);
}

TEST_P(HwBufferTest, DeletionClearsCachedBindingsOfItsName) {
    auto buffer = HwBuffer::create(GL_PIXEL_UNPACK_BUFFER);
    ASSERT_TRUE(buffer);
    const GLuint id = buffer->id();
    glStateCache.bindBuffer(buffer);
    EXPECT_EQ(glStateCache.bufferBinding(GL_PIXEL_UNPACK_BUFFER), id);
    // The cache's binding does not keep the buffer alive: dropping this reference deletes the GL
    // name. GL then resets the context's binding to 0 by itself, and the cache has to follow.
    buffer.reset();
    EXPECT_EQ(glStateCache.bufferBinding(GL_PIXEL_UNPACK_BUFFER), 0u);
    EXPECT_EQ(glBinding(GL_PIXEL_UNPACK_BUFFER_BINDING), 0u);
    EXPECT_FALSE(glIsBuffer(id));
}

} // namespace

} // namespace hw_buffer_test
