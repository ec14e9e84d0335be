/*
 * Checks Ky::FrameBuffer together with textures and render buffers, once through the named calls
 * of direct state access and once by binding. The fixture picks the path from the test parameter
 * and puts the cached GL state back afterwards. Cases that count calls start a GlCallCounter and
 * then attach or detach. Results are compared from up to three sides: the attachment record kept
 * by the frame buffer, what GL itself reports, and the number of calls made. Two rules run through
 * the cases: an attachment equal to the recorded one makes no GL call, and the earlier bindings
 * are left in place.
 */
#include "gfx/objects/frame_buffer.h"

#include "base/allocation.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/hw_buffer.h"
#include "gfx/objects/render_buffer.h"
#include "gfx/objects/texture.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/gfx/feature_pose.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace frame_buffer_test {

namespace {

using Ky::FrameBuffer;
using Ky::RenderBuffer;
using Ky::Texture;
using KyTest::Rgba8;
namespace Ext = Ky::GlExtension;

// Nearest filters need no mipmaps, so a texture with just one level is complete. The copy leaves
// the shared defaults untouched.
Ky::TextureParams nearest() {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_NEAREST;
    params.magFilter = GL_NEAREST;
    params.srgb = false;
    return params;
}

// A texture made with plain GL calls and owned by a Ky::Texture.
std::shared_ptr<Texture> depthStencilTexture(int size) {
    GLuint id = 0;
    glGenTextures(1, &id);
    // The binding is changed behind glStateCache, so the old one is saved here and put back below
    // to keep the cache's record true.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    // GL's initial minifying filter uses mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // One packed image serves depth and stencil alike. The null pointer reserves the storage
    // without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8_EXT, size, size, 0, GL_DEPTH_STENCIL_EXT,
                 GL_UNSIGNED_INT_24_8_EXT, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    Ky::TextureDesc desc;
    desc.target = GL_TEXTURE_2D;
    desc.id = id;
    desc.internalFormat = GL_DEPTH24_STENCIL8_EXT;
    desc.width = size;
    desc.height = size;
    desc.depth = 1;
    return Texture::fromDesc(desc);
}

// The type of what GL has attached at a point of the frame buffer (GL_NONE, GL_TEXTURE,
// GL_RENDERBUFFER_EXT).
GLint attachedType(const FrameBuffer& frameBuffer, GLenum point) {
    // No attachment type equals -1, so a query that fails shows up as a mismatch.
    GLint type = -1;
    glGetNamedFramebufferAttachmentParameterivEXT(frameBuffer.id(), point,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    return type;
}

GLuint glFramebufferBinding() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
    return GLuint(name);
}

// Every case runs with direct state access (true) and on the bind path (false).
class FrameBufferTest : public KyTest::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        if (IsSkipped())
            return;
        if (!hasFramebufferObjects())
            GTEST_SKIP() << "the driver lacks GL_EXT_framebuffer_object";
        if (GetParam() && !hasGlExtension(Ext::ExtDirectStateAccess))
            GTEST_SKIP() << "the driver lacks GL_EXT_direct_state_access";
        // On the bind path the driver is made to look as if it lacked the extension for as long as
        // pose_ holds a value.
        if (!GetParam())
            pose_.emplace(std::initializer_list<unsigned>{Ext::ExtDirectStateAccess});
        saved_ = glStateCache;
    }
    void TearDown() override {
        if (saved_)
            glStateCache.applyDiff(*saved_);
        // Dropped after the state is restored, so the restore takes the same path as the test.
        pose_.reset();
    }

    const char* call(const char* dsa, const char* bound) const { return GetParam() ? dsa : bound; }

    std::optional<KyTest::WithoutExtensions> pose_;
    std::optional<GlStateCache> saved_; // the state the test found, put back after it
};

INSTANTIATE_TEST_SUITE_P(Paths, FrameBufferTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dsa" : "Bind"; });

TEST_P(FrameBufferTest, ColourTextureAndDepthBufferMakeATargetToDrawInto) {
    auto frameBuffer = FrameBuffer::create();
    ASSERT_TRUE(frameBuffer);
    EXPECT_EQ(glFramebufferBinding(), 0u) << "creation binds nothing";
    auto texture = Texture::create2d(GL_RGBA8, 64, 32, nearest(), false);
    auto depth = RenderBuffer::create(GL_DEPTH_COMPONENT24, 64, 32, 0);
    ASSERT_TRUE(texture && depth);
    EXPECT_EQ(depth->width(), 64);
    EXPECT_EQ(depth->height(), 32);
    EXPECT_EQ(depth->internalFormat(), GLenum(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(depth->samples(), 0);

    frameBuffer->attachColorTexture(0, texture, 0, 0);
    frameBuffer->attachDepthRenderBuffer(depth);
    EXPECT_TRUE(frameBuffer->isComplete());
    EXPECT_STREQ(FrameBuffer::statusText(frameBuffer->status()), "complete");
    EXPECT_EQ(frameBuffer->attachment(0).texture, texture);
    EXPECT_EQ(frameBuffer->attachment(FrameBuffer::depthIndex).renderBuffer, depth);

    glStateCache.bindFramebuffer(frameBuffer->id());
    glStateCache.setViewport(0, 0, 64, 32);
    glStateCache.setClearColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour 0, 0, 1, 1 is stored in 8 bits per channel, so blue and alpha read 1.0 *
    // 255 = 255.
    EXPECT_EQ(KyTest::readPixel(10, 10), (Rgba8{0, 0, 255, 255}));
    glStateCache.bindFramebuffer(0);
}

// As a node does when it is activated again: the records of GL objects made after others were
// freed come from the block pools, not from the heap.
TEST_P(FrameBufferTest, ATargetMadeAgainAfterItsReleaseAllocatesNothing) {
    const std::uint64_t counted = totalAllocationCount();
    ::operator delete(::operator new(1)); // a call, unlike a new-expression, is never elided
    // If a certain allocation does not move the counter, equal counts below would prove nothing,
    // so the case is skipped.
    if (totalAllocationCount() == counted)
        GTEST_SKIP() << "this build keeps the system's allocation functions and counts nothing";
    for (int activation = 0; activation < 3; ++activation) {
        // The inner block ends before the count is read again, so the release of all four objects
        // is measured along with their creation.
        const std::uint64_t before = totalAllocationCount();
        {
            auto frameBuffer = FrameBuffer::create();
            auto texture = Texture::create2d(GL_RGBA8, 64, 32, nearest(), false);
            auto depth = RenderBuffer::create(GL_DEPTH_COMPONENT24, 64, 32, 0);
            auto vertices = Ky::HwBuffer::create(GL_ARRAY_BUFFER);
            ASSERT_TRUE(frameBuffer && texture && depth && vertices);
            frameBuffer->attachColorTexture(0, texture, 0, 0);
            frameBuffer->attachDepthRenderBuffer(depth);
            EXPECT_TRUE(frameBuffer->isComplete());
        }
        // The first round may fill the pools from the heap; rounds 1 and 2 must manage with the
        // freed blocks.
        if (activation > 0) {
            EXPECT_EQ(totalAllocationCount(), before) << "activation " << activation;
        }
    }
}

TEST_P(FrameBufferTest, StatusTextsOfIncompleteTargets) {
    auto empty = FrameBuffer::create();
    EXPECT_EQ(empty->status(), GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT));
    EXPECT_FALSE(empty->isComplete());
    EXPECT_STREQ(FrameBuffer::statusText(empty->status()), "no images attached");

    auto depthAsColour = FrameBuffer::create();
    // A depth format cannot serve as a colour image, so the point itself is incomplete, unlike the
    // frame buffer above, which has no image.
    depthAsColour->attachColorRenderBuffer(0, RenderBuffer::create(GL_DEPTH_COMPONENT24, 8, 8, 0));
    EXPECT_EQ(depthAsColour->status(), GLenum(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT));
    EXPECT_STREQ(FrameBuffer::statusText(depthAsColour->status()),
                 "attachment(s) not framebuffer attachment complete");

    auto zeroSized = FrameBuffer::create();
    zeroSized->attachColorRenderBuffer(0, RenderBuffer::create(GL_RGBA8, 0, 0, 0));
    EXPECT_STREQ(FrameBuffer::statusText(zeroSized->status()),
                 "attachment(s) not framebuffer attachment complete");
}

TEST_P(FrameBufferTest, AnAttachThatChangesNothingMakesNoCall) {
    auto frameBuffer = FrameBuffer::create();
    auto texture = Texture::create2d(GL_RGBA8, 16, 16, nearest(), true);
    auto renderBuffer = RenderBuffer::create(GL_RGBA8, 16, 16, 0);
    const char* const textureCall =
        call("glNamedFramebufferTexture2DEXT", "glFramebufferTexture2DEXT");
    const char* const renderBufferCall =
        call("glNamedFramebufferRenderbufferEXT", "glFramebufferRenderbufferEXT");

    // Starts once the objects exist. From here the texture calls go 1, 2, 3 while the
    // render-buffer calls stay at 1, which gives the sum of 4 checked near the end.
    KyTest::GlCallCounter counter;
    frameBuffer->attachColorTexture(1, texture, 0, 0);
    frameBuffer->attachColorTexture(1, texture, 0, 0);
    EXPECT_EQ(counter.count(textureCall), 1u);
    frameBuffer->attachColorTexture(1, texture, 1, 0);
    EXPECT_EQ(counter.count(textureCall), 2u) << "another level is another attachment";
    EXPECT_EQ(frameBuffer->attachment(1).level, 1);

    frameBuffer->attachColorRenderBuffer(1, renderBuffer);
    frameBuffer->attachColorRenderBuffer(1, renderBuffer);
    EXPECT_EQ(counter.count(renderBufferCall), 1u);
    EXPECT_FALSE(frameBuffer->attachment(1).texture) << "a render buffer replaces the texture";
    // Same texture, level and layer as before the render buffer, yet a call is due: a point
    // records one object, and the render buffer had taken the texture's place.
    frameBuffer->attachColorTexture(1, texture, 1, 0);
    EXPECT_EQ(counter.count(textureCall), 3u);
    EXPECT_FALSE(frameBuffer->attachment(1).renderBuffer);

    // A null pointer is not a way to detach: the texture attached last must still be there at the
    // end. Points 4 and 7 lie past the colour points 0 to 3.
    frameBuffer->attachColorTexture(1, nullptr, 0, 0);
    frameBuffer->attachColorRenderBuffer(1, nullptr);
    frameBuffer->attachColorTexture(4, texture, 0, 0);
    frameBuffer->attachColorRenderBuffer(7, renderBuffer);
    EXPECT_EQ(counter.count(textureCall) + counter.count(renderBufferCall), 4u)
        << "empty pointers and points past colour 3 do nothing";
    EXPECT_EQ(frameBuffer->attachment(1).texture, texture);
}

TEST_P(FrameBufferTest, DepthAndStencilPointsAreRecordedApart) {
    auto frameBuffer = FrameBuffer::create();
    auto colour = Texture::create2d(GL_RGBA8, 32, 32, nearest(), false);
    auto depthStencil = depthStencilTexture(32);
    ASSERT_TRUE(colour && depthStencil);
    frameBuffer->attachColorTexture(0, colour, 0, 0);
    frameBuffer->attachDepthTexture(depthStencil, 0, 0);
    frameBuffer->attachStencilTexture(depthStencil, 0, 0);
    EXPECT_EQ(frameBuffer->attachment(FrameBuffer::depthIndex).texture, depthStencil);
    EXPECT_EQ(frameBuffer->attachment(FrameBuffer::stencilIndex).texture, depthStencil);
    EXPECT_EQ(attachedType(*frameBuffer, GL_DEPTH_ATTACHMENT_EXT), GL_TEXTURE);
    EXPECT_EQ(attachedType(*frameBuffer, GL_STENCIL_ATTACHMENT_EXT), GL_TEXTURE);
    EXPECT_TRUE(frameBuffer->isComplete()) << FrameBuffer::statusText(frameBuffer->status());
    // The comparison covers what is attached, not where, so the same image at two points compares
    // equal.
    EXPECT_EQ(frameBuffer->attachment(FrameBuffer::depthIndex),
              frameBuffer->attachment(FrameBuffer::stencilIndex));
    EXPECT_NE(frameBuffer->attachment(0), frameBuffer->attachment(FrameBuffer::depthIndex));
    EXPECT_EQ(frameBuffer->attachment(1), frameBuffer->attachment(2)) << "both empty";

    frameBuffer->detachStencil();
    EXPECT_FALSE(frameBuffer->attachment(FrameBuffer::stencilIndex).texture);
    EXPECT_EQ(frameBuffer->attachment(FrameBuffer::depthIndex).texture, depthStencil);
    EXPECT_EQ(attachedType(*frameBuffer, GL_STENCIL_ATTACHMENT_EXT), GL_NONE);
    EXPECT_EQ(attachedType(*frameBuffer, GL_DEPTH_ATTACHMENT_EXT), GL_TEXTURE);

    auto stencil = RenderBuffer::create(GL_DEPTH24_STENCIL8_EXT, 32, 32, 0);
    frameBuffer->attachStencilRenderBuffer(stencil);
    EXPECT_EQ(attachedType(*frameBuffer, GL_STENCIL_ATTACHMENT_EXT), GL_RENDERBUFFER_EXT);
}

TEST_P(FrameBufferTest, DetachingEmptyPointsMakesNoCall) {
    auto frameBuffer = FrameBuffer::create();
    auto colour = RenderBuffer::create(GL_RGBA8, 8, 8, 0);
    auto depth = RenderBuffer::create(GL_DEPTH_COMPONENT24, 8, 8, 0);
    frameBuffer->attachColorRenderBuffer(2, colour);
    frameBuffer->attachDepthRenderBuffer(depth);
    const char* const detachCall =
        call("glNamedFramebufferRenderbufferEXT", "glFramebufferRenderbufferEXT");

    KyTest::GlCallCounter counter;
    // Point 4 is past the colours and the other two are empty. The total, not just the detach
    // count, is 0, so the bind path must not bind either.
    frameBuffer->detachColor(4);
    frameBuffer->detachColor(0);
    frameBuffer->detachStencil();
    EXPECT_EQ(counter.total(), 0u);

    // Colour 2 and depth are filled, hence two detach calls. On the bind path there are two binds:
    // this frame buffer first, then the old binding again.
    frameBuffer->detachAll();
    EXPECT_EQ(counter.count(detachCall), 2u);
    EXPECT_EQ(counter.count("glBindFramebufferEXT"), GetParam() ? 0u : 2u)
        << "the bind path binds once around all points";
    for (unsigned i = 0; i < FrameBuffer::pointCount; ++i)
        EXPECT_TRUE(frameBuffer->attachment(i).empty()) << i;
    EXPECT_EQ(attachedType(*frameBuffer, GL_COLOR_ATTACHMENT2_EXT), GL_NONE);
    EXPECT_EQ(attachedType(*frameBuffer, GL_DEPTH_ATTACHMENT_EXT), GL_NONE);

    counter.clear();
    frameBuffer->detachAll();
    EXPECT_EQ(counter.count(detachCall), 0u);
}

TEST_P(FrameBufferTest, CubeFacesAnd3dLayers) {
    auto frameBuffer = FrameBuffer::create();
    auto cube = Texture::createCube(GL_RGBA8, 16, 16, nearest(), false);
    auto flat = Texture::create2d(GL_RGBA8, 16, 16, nearest(), false);
    auto volume = Texture::create3d(GL_RGBA8, 16, 16, 4, nearest(), false);
    ASSERT_TRUE(cube && flat && volume);

    KyTest::GlCallCounter counter;
    // Each call gets the wrong kind of texture: a cube map without a face, then a face of a flat
    // texture. Both are refused before GL is reached, and the record stays empty.
    frameBuffer->attachColorTexture(0, cube, 0, 0);
    frameBuffer->attachColorCubeFace(0, flat, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0);
    EXPECT_EQ(counter.total(), 0u) << "a cube map is attached by face only";
    EXPECT_TRUE(frameBuffer->attachment(0).empty());

    frameBuffer->attachColorCubeFace(0, cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0);
    frameBuffer->attachColorCubeFace(0, cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0);
    const char* const faceCall =
        call("glNamedFramebufferTexture2DEXT", "glFramebufferTexture2DEXT");
    ASSERT_EQ(counter.count(faceCall), 1u);
    // Argument 2 is the texture target in both functions, since the first argument is the frame
    // buffer's name in one and the bind target in the other.
    EXPECT_EQ(counter.callsOf(faceCall)[0].args[2], double(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y));
    // For a cube map the layer field holds the face enum instead of a depth slice.
    EXPECT_EQ(frameBuffer->attachment(0).layer, GLint(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y));
    EXPECT_TRUE(frameBuffer->isComplete());

    frameBuffer->attachColorTexture(1, volume, 0, 2);
    const char* const layerCall =
        call("glNamedFramebufferTexture3DEXT", "glFramebufferTexture3DEXT");
    ASSERT_EQ(counter.count(layerCall), 1u);
    EXPECT_EQ(counter.callsOf(layerCall)[0].args.back(), 2.0) << "the layer is the z offset";
    frameBuffer->attachColorTexture(1, volume, 0, 3);
    EXPECT_EQ(counter.count(layerCall), 2u);

    // Layers tell attachments apart for 3D and cube-map textures only.
    using Attachment = FrameBuffer::Attachment;
    // The fields are render buffer, texture, level and layer. Layers 2 and 3 of a flat texture
    // compare equal, as it has no layers, while its levels 0 and 1 do differ.
    EXPECT_NE((Attachment{nullptr, volume, 0, 2}), (Attachment{nullptr, volume, 0, 3}));
    EXPECT_NE((Attachment{nullptr, cube, 0, 1}), (Attachment{nullptr, cube, 0, 2}));
    EXPECT_EQ((Attachment{nullptr, flat, 0, 2}), (Attachment{nullptr, flat, 0, 3}));
    EXPECT_NE((Attachment{nullptr, flat, 0, 0}), (Attachment{nullptr, flat, 1, 0}));
    EXPECT_NE((Attachment{nullptr, flat, 0, 0}), Attachment{});
}

TEST_P(FrameBufferTest, TheBindPathPutsTheBindingsBack) {
    auto other = FrameBuffer::create();
    auto frameBuffer = FrameBuffer::create();
    other->attachColorRenderBuffer(0, RenderBuffer::create(GL_RGBA8, 8, 8, 0));
    // Another frame buffer is bound through the cache, so a path that ended by binding 0, and not
    // the earlier name, would be noticed.
    glStateCache.bindFramebuffer(other->id());

    KyTest::GlCallCounter counter;
    frameBuffer->attachColorRenderBuffer(0, RenderBuffer::create(GL_RGBA8, 8, 8, 0));
    frameBuffer->attachColorTexture(1, Texture::create2d(GL_RGBA8, 8, 8, nearest(), false), 0, 0);
    EXPECT_TRUE(frameBuffer->isComplete());
    frameBuffer->detachAll();
    if (GetParam()) {
        EXPECT_EQ(counter.count("glBindFramebufferEXT"), 0u);
    }
    // A bind for both uses changes the draw and the read binding, so both have to return; GL is
    // asked as well as the cache.
    EXPECT_EQ(glStateCache.drawFramebuffer, other->id());
    EXPECT_EQ(glStateCache.readFramebuffer, other->id());
    EXPECT_EQ(glFramebufferBinding(), other->id());
}

TEST_P(FrameBufferTest, AttachedObjectsLiveAsLongAsTheFrameBufferHoldsThem) {
    auto frameBuffer = FrameBuffer::create();
    auto texture = Texture::create2d(GL_RGBA8, 8, 8, nearest(), false);
    auto renderBuffer = RenderBuffer::create(GL_DEPTH_COMPONENT24, 8, 8, 0);
    // Weak pointers watch without owning: once the two locals are reset, the frame buffer is what
    // keeps the objects alive.
    const std::weak_ptr<Texture> weakTexture = texture;
    const std::weak_ptr<RenderBuffer> weakRenderBuffer = renderBuffer;
    frameBuffer->attachColorTexture(0, texture, 0, 0);
    frameBuffer->attachDepthRenderBuffer(renderBuffer);
    texture.reset();
    renderBuffer.reset();
    EXPECT_FALSE(weakTexture.expired());
    EXPECT_FALSE(weakRenderBuffer.expired());

    const GLuint id = frameBuffer->id();
    glStateCache.bindFramebuffer(id);
    frameBuffer.reset();
    EXPECT_TRUE(weakTexture.expired());
    EXPECT_TRUE(weakRenderBuffer.expired());
    // GL itself falls back to binding 0 when a bound frame buffer is deleted. A cache that kept
    // the old name would skip a later bind if GL reused that name.
    EXPECT_EQ(glStateCache.drawFramebuffer, 0u) << "the deleted name is forgotten";
    EXPECT_EQ(glFramebufferBinding(), 0u);
    EXPECT_FALSE(glIsFramebufferEXT(id));
}

TEST_P(FrameBufferTest, RenderBuffersAreMultisampledWhenTheDriverAllows) {
    if (hasGlExtension(Ext::ExtFramebufferMultisample)) {
        auto multisampled = RenderBuffer::create(GL_RGBA8, 16, 16, 4);
        ASSERT_TRUE(multisampled);
        // GL may round the requested count up, so more than 4 is fine.
        EXPECT_GE(multisampled->samples(), 4) << "what GL reports";
    }
    // From here to the end of the test the extension counts as missing; the same request for 4
    // samples has to fall back to a plain render buffer that reports 0.
    KyTest::WithoutExtensions pose({Ext::ExtFramebufferMultisample});
    KyTest::GlCallCounter counter;
    auto single = RenderBuffer::create(GL_RGBA8, 16, 16, 4);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->samples(), 0);
    EXPECT_EQ(counter.count("glRenderbufferStorageMultisampleEXT") +
                  counter.count("glNamedRenderbufferStorageMultisampleEXT"),
              0u);
    // Setting the storage on this path needs the render buffer bound. The start value -1 keeps a
    // failed query from passing as 0.
    if (!GetParam()) {
        GLint bound = -1;
        glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0) << "render buffer 0 is bound again";
    }
}

} // namespace

} // namespace frame_buffer_test
