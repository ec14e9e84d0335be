// The frame-buffer target nodes on a context: the targets they make (format, size, depth and
// stencil, the sample count that settles), what a render leaves in the texture and in the GL
// state, once per frame and freeze, targets that follow the viewport, failures, and borrowed depth
// buffers.

#include "target_test_support.h"

#include "effect/core/util/texture_format_choice.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "gfx/objects/render_buffer.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/scoped_log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace fbo_targets_test {

using namespace TargetTest;

namespace {

// The helpers make the target at once, and nothing is rendered until a test asks for the texture.
// Tests that need other static properties build the node themselves, as these must be set before
// activation.
class FboTargets : public KyTest::GlRenderTest {
protected:
    // An "fbo" of the given side drawing source, made active.
    static std::unique_ptr<FboNode> fbo(Node& source, std::int32_t side, std::int32_t samples = 0) {
        auto node = std::make_unique<FboNode>();
        // Only the width is set: the node is square by default, so the height follows it.
        setBounded(*node, FboNodeSlots::width, side);
        setBounded(*node, FboNodeSlots::samples, samples);
        EXPECT_TRUE(connect(*node, FboNodeSlots::draw, source));
        node->setActive(true);
        return node;
    }
    static std::unique_ptr<FboFullNode> full(Node& source, std::int32_t samples = 0) {
        // No size is given here, because this node takes the size of its target from the viewport.
        auto node = std::make_unique<FboFullNode>();
        setBounded(*node, FboFullNodeSlots::samples, samples);
        EXPECT_TRUE(connect(*node, FboFullNodeSlots::draw, source));
        node->setActive(true);
        return node;
    }
    static void expectNear(const Rgba& seen, const Rgba& expected) {
        // Alpha is left out because some of the formats tested, such as GL_SRGB, do not store it.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(seen[i], expected[i], 0.01) << "channel " << i;
    }
};

TEST_F(FboTargets, TheDefaultTargetIsASquareOfTheChosenFormatWithOnePackedDepthStencilBuffer) {
    FboNode node;
    node.setActive(true);
    const RenderTarget& target = node.target();
    ASSERT_TRUE(target.usable());
    const auto texture = target.texture();
    EXPECT_EQ(texture->width(), 512);
    EXPECT_EQ(texture->height(), 512);
    // The expected format comes from the same chooser instead of being written out, so the test
    // does not depend on which format is picked for GL_SRGB.
    EXPECT_EQ(texture->internalFormat(), Kyed::Effect::Util::chooseTextureFormat(GL_SRGB));
    EXPECT_EQ(target.samples(), 0); // the test window is not multisampled
    const auto& depth = target.frameBuffer()->attachment(Ky::FrameBuffer::depthIndex);
    ASSERT_NE(depth.renderBuffer, nullptr);
    EXPECT_EQ(depth.renderBuffer->internalFormat(), GLenum(GL_DEPTH_STENCIL_EXT));
    // Depth and stencil must be the very same render buffer object, not two of the same format.
    EXPECT_EQ(target.frameBuffer()->attachment(Ky::FrameBuffer::stencilIndex).renderBuffer,
              depth.renderBuffer);
    EXPECT_EQ(target.frameBuffer()->attachment(0).texture, texture);
    // Depth is kept in a render buffer by default, so there is no auxiliary texture to hand out.
    EXPECT_EQ(node.auxTexture(0), nullptr);
}

TEST_F(FboTargets, TheSampleCountSettlesAtOneTheDriverGrantsExactly) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &most);
    struct Case {
        std::int32_t asked;
        bool depthInTexture;
        std::int32_t settled;
    };
    // Requests for 8 and 32 come down to 4, the most the driver grants. A depth texture rules out
    // multisampling, so the last case settles at 0 although 4 alone would be granted.
    const Case cases[] = {
        {0, false, 0}, {4, false, 4}, {8, false, 4}, {32, false, 4}, {4, true, 0}};
    // This stops the test on a driver with another maximum, where the settled counts in the table
    // would not apply.
    ASSERT_EQ(most, 4) << "the table is llvmpipe's";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + (c.depthInTexture ? " with a depth texture" : ""));
        ClearDraw red;
        FboNode node;
        setBounded(node, FboNodeSlots::samples, c.asked);
        setBounded(node, FboNodeSlots::width, 32);
        setSwitch(node, FboNodeSlots::depthInTexture, c.depthInTexture);
        ASSERT_TRUE(connect(node, FboNodeSlots::draw, red));
        node.setActive(true);
        EXPECT_EQ(node.target().samples(), c.settled);
        // Multisampled, colour point 0 holds a render buffer and the texture is resolved into.
        const auto& colour = node.target().frameBuffer()->attachment(0);
        EXPECT_EQ(colour.renderBuffer != nullptr, c.settled > 0);
        // Asking for the texture renders and, with samples, resolves, so the same read works for
        // both kinds of target.
        expectNear(texel(*node.texture(), 16, 16), {1, 0, 0, 1});
    }
    // Counts above the driver's are refused with a GL error on the way down.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(FboTargets, ARedClearDrawnIntoATargetReadsBackRed) {
    struct Case {
        std::uint32_t format;
        std::int32_t samples;
        std::uint32_t minFilter;
    };
    // The cases mix formats with and without alpha, plain and multisampled targets, and filters
    // with and without mipmaps. The texel read back must be red in each.
    const Case cases[] = {{GL_SRGB, 0, GL_LINEAR},
                          {GL_RGBA, 0, GL_LINEAR_MIPMAP_LINEAR},
                          {GL_RGBA16F, 4, GL_LINEAR},
                          {GL_SRGB_ALPHA, 4, GL_LINEAR_MIPMAP_NEAREST}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.samples));
        ClearDraw red;
        FboNode node;
        setEnum(node, FboNodeSlots::format, c.format);
        setEnum(node, FboNodeSlots::minFilter, c.minFilter);
        setBounded(node, FboNodeSlots::width, 16);
        setBounded(node, FboNodeSlots::samples, c.samples);
        ASSERT_TRUE(connect(node, FboNodeSlots::draw, red));
        node.setActive(true);
        const auto texture = node.texture();
        ASSERT_NE(texture, nullptr);
        expectNear(texel(*texture, 3, 12), {1, 0, 0, 1});
        ASSERT_EQ(red.seen.size(), 1u);
        // The source must find the viewport set to the whole target, whatever it was for the
        // caller, and the node's own frame buffer bound for drawing.
        EXPECT_EQ(red.seen[0].viewport, (GlStateCache::Box{0, 0, 16, 16}));
        EXPECT_EQ(red.seen[0].frameBuffer, node.frameBuffer()->id());
    }
}

TEST_F(FboTargets, ARenderDrawsColourWithoutScissorOrOffsetAndPutsTheStateBack) {
    ClearDraw red;
    auto node = full(red, 4);
    setEnum(*node, FboFullNodeSlots::minFilter, GL_LINEAR_MIPMAP_LINEAR);
    node->staticPropChanged(nullptr);
    // A clear obeys both the colour mask and the scissor box, so either of these left in force
    // during the render would show in the texture as well as in the state the source notes.
    glStateCache.setColorMask(false, false, false, false);
    glStateCache.setPolygonOffsetFillEnabled(true);
    glStateCache.setScissorTestEnabled(true);
    glStateCache.pushScissor({1, 2, 3, 4});
    const GlStateCache before = glStateCache;
    // The render is compared with the snapshot before the test undoes its own settings, as these
    // are part of what has to be put back.
    const auto texture = node->texture();
    EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
    EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    ASSERT_EQ(red.seen.size(), 1u);
    EXPECT_EQ(red.seen[0].writeMasks & 0x0f, 0x0f);
    EXPECT_FALSE(red.seen[0].polygonOffsetFill);
    EXPECT_FALSE(red.seen[0].scissorTest);
    glStateCache.popScissor();
    glStateCache.setScissorTestEnabled(false);
    glStateCache.setPolygonOffsetFillEnabled(false);
    glStateCache.setColorMask(true, true, true, true);
    // Texel (0, 0) lies outside the scissor box that starts at (1, 2), so it is red only if the
    // scissor was off during the clear.
    expectNear(texel(*texture, 0, 0), {1, 0, 0, 1});
}

TEST_F(FboTargets, OneRenderPerFrameHoweverManyAsk) {
    ClearDraw red;
    auto square = fbo(red, 8);
    ClearDraw green({0, 1, 0, 1});
    auto window = full(green);
    for (int frame = 1; frame <= 3; ++frame) {
        // The requests to the two nodes alternate, so each node has to keep its own mark for the
        // frame: three requests still give one render apiece.
        for (int ask = 0; ask < 3; ++ask) {
            EXPECT_NE(square->texture(), nullptr);
            EXPECT_NE(window->texture(), nullptr);
        }
        EXPECT_EQ(red.seen.size(), std::size_t(frame));
        EXPECT_EQ(green.seen.size(), std::size_t(frame));
        // The mark stays set after the render until nextFrame, and it is what keeps further
        // requests of the frame from rendering.
        EXPECT_TRUE(square->isEvaluated());
        nextFrame({square.get(), window.get()});
    }
}

TEST_F(FboTargets, AFrozenFboRendersOnceMoreThenHoldsItsContent) {
    ClearDraw red;
    auto node = fbo(red, 8);
    auto& freeze = dynamic_cast<BoolPropBase&>(*node->dynamicProp(0));
    node->texture();
    // One render has already happened. The first frame after freezing adds the second, and the two
    // frames after that add none, so the count is 2 when the loop ends.
    freeze.setValue(true);
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame({node.get()});
        node->texture();
        node->texture();
    }
    EXPECT_EQ(red.seen.size(), 2u);
    // A frame in which the node merely holds its content is not marked as rendered. Unfreezing
    // therefore takes effect at the next request, without a call to nextFrame in between.
    EXPECT_FALSE(node->isEvaluated());
    freeze.setValue(false);
    node->texture();
    EXPECT_EQ(red.seen.size(), 3u);
}

TEST_F(FboTargets, AFrozenFullTargetRendersAfterEachMakingAndEachChange) {
    ClearDraw red;
    auto node = full(red);
    // The freeze property is an integer here, and 3 freezes the node. Unlike the square node, this
    // one renders no extra time in the frame after freezing: the count stays at 1 until something
    // changes.
    dynamic_cast<IntPropBase&>(*node->dynamicProp(0)).setValue(3);
    node->texture(); // the first request after the target was made
    nextFrame({node.get()});
    node->texture();
    EXPECT_EQ(red.seen.size(), 1u);
    node->setPropsChanged(true); // an animated property changed
    nextFrame({node.get()});
    node->texture();
    EXPECT_EQ(red.seen.size(), 2u);
    // A frozen node does not follow the viewport by itself.
    const GlStateCache::Box saved = glStateCache.viewport;
    // The new viewport would resize an unfrozen node at its next request. Here both the render
    // count and the stored width must stay as they were.
    glStateCache.setViewport(0, 0, 20, 10);
    nextFrame({node.get()});
    node->texture();
    EXPECT_EQ(red.seen.size(), 2u);
    EXPECT_EQ(node->target().settings().width, saved.width);
    glStateCache.setViewport(saved);
}

TEST_F(FboTargets, AFullTargetFollowsTheViewportOfItsRequest) {
    ClearDraw red;
    auto window = full(red);
    const GlStateCache::Box saved = glStateCache.viewport;
    EXPECT_EQ(window->texture()->width(), saved.width);
    // The offset of 5 and 6 plays no part in the size; only 120 and 80 reach the texture.
    glStateCache.setViewport(5, 6, 120, 80);
    nextFrame({window.get()});
    const auto resized = window->texture();
    EXPECT_EQ((std::vector<int>{resized->width(), resized->height()}), (std::vector<int>{120, 80}));
    glStateCache.setViewport(saved);
    // Asked inside another target's render, it takes that target's size.
    ClearDraw inner;
    // The nested request runs while the outer node draws its source, when the viewport is that of
    // the 64 x 64 target.
    inner.during = [&] { window->texture(); };
    auto outer = fbo(inner, 64);
    // The window node has already rendered in this frame and would return its texture unchanged. A
    // new frame lets the nested request see the viewport again.
    nextFrame({window.get()});
    outer->texture();
    EXPECT_EQ(window->target().settings().width, 64);
    EXPECT_EQ(window->target().settings().height, 64);
}

TEST_F(FboTargets, AnEmptyViewportGivesAnEmptyTextureUntilTheViewportChanges) {
    ScopedLogCapture log;
    ClearDraw red;
    auto window = full(red);
    const GlStateCache::Box saved = glStateCache.viewport;
    glStateCache.setViewport(0, 0, 0, 0); // a minimised window
    // Three frames are run so that the single log message shows that a failed making is remembered
    // for this viewport and not tried again in each frame.
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame({window.get()});
        EXPECT_EQ(window->texture(), nullptr);
        EXPECT_EQ(window->frameBuffer(), nullptr);
    }
    // Made once for the empty viewport, not again while it stays.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"fbo: no images attached"}));
    glStateCache.setViewport(saved);
    nextFrame({window.get()});
    ASSERT_NE(window->texture(), nullptr);
    // The count is 1 after four frames with requests, so none of the frames with the empty
    // viewport drew the source.
    EXPECT_EQ(red.seen.size(), 1u);
}

TEST_F(FboTargets, ADamagedFormatFailsWithTheStatusAndLeavesNothingToRenderInto) {
    ClearDraw red;
    FboNode node;
    setEnum(node, FboNodeSlots::format, 0x1234);
    setBounded(node, FboNodeSlots::width, 8);
    ASSERT_TRUE(connect(node, FboNodeSlots::draw, red));
    try {
        node.setActive(true);
        // Reaching this line means activation did not throw. FAIL ends the test there, so the
        // checks below run only after the expected failure.
        FAIL() << "made";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  std::string("fbo: ") +
                      Ky::FrameBuffer::statusText(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT));
    }
    // The unknown format can leave errors queued in GL, which are removed here so that they are
    // not blamed on later calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(node.texture(), nullptr);
    EXPECT_EQ(node.frameBuffer(), nullptr);
    // The texture request after the failure must not fall back to drawing the source into whatever
    // frame buffer is bound.
    EXPECT_TRUE(red.seen.empty());
}

TEST_F(FboTargets, StaticChangesMakeTheTargetAgainExceptWhereTheSizeCannotChange) {
    FboNode node;
    node.setActive(true);
    struct Step {
        FboNodeSlots::StaticProps slot;
        std::int32_t value;
        bool madeAgain;
    };
    // Stored values: square, 512 x 512.
    const Step steps[] = {{FboNodeSlots::height, 64, false},
                          {FboNodeSlots::square, 0, true},
                          {FboNodeSlots::height, 512, true},
                          {FboNodeSlots::square, 1, false},
                          {FboNodeSlots::width, 128, true}};
    for (const Step& step : steps) {
        const auto before = node.target().texture();
        StaticProperty* property = node.staticProp(step.slot);
        // The steps mix a switch with bounded integers, so the type of the property decides how
        // the value is set.
        if (auto* flag = dynamic_cast<BoolPropBase*>(property))
            flag->setValue(step.value != 0);
        else
            dynamic_cast<BoundedIntPropBase&>(*property).setValue(step.value);
        node.staticPropChanged(property);
        EXPECT_EQ(node.target().texture() != before, step.madeAgain) << step.slot;
    }
    EXPECT_EQ(node.target().texture()->width(), 128);
}

TEST_F(FboTargets, ADepthTextureIsHandedOutWithoutComparison) {
    FboNode node;
    setSwitch(node, FboNodeSlots::depthInTexture, true);
    setBounded(node, FboNodeSlots::width, 16);
    node.setActive(true);
    // The index makes no difference: there is a single depth texture, and even 77 returns it
    // instead of null.
    for (std::uint32_t index : {0u, 1u, 77u}) {
        const auto depth = node.auxTexture(index);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->internalFormat(), GLenum(GL_DEPTH_STENCIL_EXT));
        ActiveTextureBindingGuard bound(GL_TEXTURE_2D, depth->id());
        // The start value of -1 is no valid mode, so a query that writes nothing cannot pass for
        // GL_NONE.
        GLint mode = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
        EXPECT_EQ(mode, GL_NONE);
    }
}

TEST_F(FboTargets, WithoutADrawSourceNothingRendersAndTheFrameIsNotMarked) {
    FboNode node;
    node.setActive(true);
    const auto texture = node.texture();
    EXPECT_NE(texture, nullptr);
    // With nothing connected no render takes place, so the frame stays unmarked, yet the texture
    // made at activation is handed out, the same one at each request.
    EXPECT_FALSE(node.isEvaluated());
    EXPECT_EQ(node.texture(), texture);
}

TEST_F(FboTargets, ACycleBackToTheRenderingNodeGetsTheTextureAsItIs) {
    ClearDraw red;
    auto node = fbo(red, 8);
    std::shared_ptr<Ky::Texture> seenInside;
    // The source asks for the texture of the node that is drawing it. The node must return the
    // texture at once, since rendering again would recurse without end.
    red.during = [&] { seenInside = node->texture(); };
    const auto texture = node->texture();
    EXPECT_EQ(seenInside, texture);
    EXPECT_EQ(red.seen.size(), 1u);
}

TEST_F(FboTargets, RenderContentDrawsIntoTheCallersTarget) {
    ClearDraw red;
    auto node = fbo(red, 8);
    node->renderContent();
    ASSERT_EQ(red.seen.size(), 1u);
    // The node leaves the current binding alone, so the source draws into the caller's frame
    // buffer. The frame is not marked either, as the node's own texture received nothing.
    EXPECT_EQ(red.seen[0].frameBuffer, glStateCache.drawFramebuffer);
    EXPECT_FALSE(node->isEvaluated());
    EXPECT_TRUE(node->hasFrameBuffer());
}

TEST_F(FboTargets, ADriverRefusesDepthAndStencilFromDifferentBuffers) {
    // Why a borrowed packed buffer takes both points: checked on the reference driver.
    const auto colour = Ky::Texture::create2d(GL_RGBA8, 8, 8, Ky::TextureParams::defaults, false);
    const auto own = Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, 8, 8, 0);
    const auto other = Ky::RenderBuffer::create(GL_DEPTH_STENCIL_EXT, 8, 8, 0);
    const auto frameBuffer = Ky::FrameBuffer::create();
    frameBuffer->attachColorTexture(0, colour, 0, 0);
    frameBuffer->attachDepthRenderBuffer(own);
    frameBuffer->attachStencilRenderBuffer(own);
    EXPECT_TRUE(frameBuffer->isComplete());
    // Depth now comes from one buffer and stencil still from the other. Both have the same format
    // and size, so the mixture alone makes the frame buffer incomplete.
    frameBuffer->attachDepthRenderBuffer(other);
    EXPECT_FALSE(frameBuffer->isComplete());
    // With both points on the second buffer the frame buffer is complete again.
    frameBuffer->attachStencilRenderBuffer(other);
    EXPECT_TRUE(frameBuffer->isComplete());
}

// The first three fields describe the lender, and samples is also what the borrower asks for;
// borrowed is the expected outcome against a borrower of side 16.
struct BorrowCase {
    std::int32_t lenderSide;
    bool lenderDepthTexture;
    std::int32_t samples;
    bool borrowed;
};

TEST_F(FboTargets, ADepthBufferOfTheSameSizeAndSampleCountIsBorrowedAtBothPoints) {
    // The lender of side 32 fails on size. The last one asks for 4 samples but settles at 0
    // because of its depth texture, so its count differs from the borrower's 4.
    const BorrowCase cases[] = {
        {16, false, 0, true},  {16, true, 0, true},  {16, false, 4, true},
        {32, false, 0, false}, {16, true, 4, false}, // a texture only without multisampling
    };
    for (const BorrowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.lenderSide) + (c.lenderDepthTexture ? " texture " : " ") +
                     std::to_string(c.samples));
        ScopedLogCapture log;
        ClearDraw first;
        FboNode lender;
        setBounded(lender, FboNodeSlots::width, c.lenderSide);
        setBounded(lender, FboNodeSlots::samples, c.samples);
        setSwitch(lender, FboNodeSlots::depthInTexture, c.lenderDepthTexture);
        lender.setActive(true);
        ClearDraw second;
        auto borrower = fbo(second, 16, c.samples);
        ASSERT_TRUE(connect(*borrower, FboNodeSlots::depthSource, lender));
        // This is a copy on purpose: the request that follows may replace the attachment, and the
        // old value is needed to tell a borrowed buffer from the borrower's own.
        const auto own = borrower->frameBuffer()->attachment(Ky::FrameBuffer::depthIndex);
        borrower->texture();
        const auto& lent = lender.frameBuffer()->attachment(Ky::FrameBuffer::depthIndex);
        const auto& depth = borrower->frameBuffer()->attachment(Ky::FrameBuffer::depthIndex);
        const auto& stencil = borrower->frameBuffer()->attachment(Ky::FrameBuffer::stencilIndex);
        EXPECT_EQ(depth == lent, c.borrowed);
        EXPECT_EQ(stencil == lent, c.borrowed);
        EXPECT_EQ(depth == own, !c.borrowed);
        EXPECT_TRUE(borrower->frameBuffer()->isComplete());
        // Not borrowing because of a different size or sample count is an ordinary outcome: the
        // borrower keeps its own buffer, logs nothing and still renders once.
        EXPECT_EQ(log.messages(), std::vector<std::string>{});
        EXPECT_EQ(second.seen.size(), 1u);
    }
}

TEST_F(FboTargets, ADepthBufferThatLeavesTheTargetIncompleteIsLoggedAndGivenBack) {
    ScopedLogCapture log;
    FrameBufferSource lender;
    lender.frameBuffer_ = Ky::FrameBuffer::create();
    // The buffer matches the borrower in size and sample count, but its format has no stencil. The
    // mismatch therefore shows only when the frame buffer is checked for completeness.
    const auto depthOnly = Ky::RenderBuffer::create(GL_DEPTH_COMPONENT24, 16, 16, 0);
    lender.frameBuffer_->attachDepthRenderBuffer(depthOnly);
    ClearDraw red;
    auto borrower = fbo(red, 16);
    ASSERT_TRUE(connect(*borrower, FboNodeSlots::depthSource, lender));
    // The attachment is copied before the request, so that the check below can tell that the same
    // buffer came back and not a new one.
    const auto own = borrower->frameBuffer()->attachment(Ky::FrameBuffer::depthIndex);
    borrower->texture();
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"fbo-full: external depth attachment invalid: unsupported "
                                        "format configuration"}));
    EXPECT_EQ(borrower->frameBuffer()->attachment(Ky::FrameBuffer::depthIndex), own);
    EXPECT_TRUE(borrower->frameBuffer()->isComplete());
    // The failed borrowing does not cost the frame: the source is still drawn, using the
    // borrower's own depth buffer.
    expectNear(texel(*borrower->texture(), 1, 1), {1, 0, 0, 1});
}

} // namespace

} // namespace fbo_targets_test
