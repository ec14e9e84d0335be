// The player's frame on the window: drawn inside the letterbox only, with the viewport and scissor
// state put back, also when drawing throws.

#include "player/player.h"

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/project/main_channel.h"
#include "player/project/main_time_block.h"
#include "player/project/project.h"
#include "player/render/letterbox.h"
#include "tests/player/project/project_test_support.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace player_drawing_test {

namespace {

// Clears what it draws into to green.
class GreenNode : public NodeTest::DrawNode {
public:
    void render() override {
        glStateCache.setClearColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class FailingNode : public NodeTest::DrawNode {
public:
    void render() override { throw std::runtime_error("node failed"); }
};

// A 16:9 project whose one channel shows an effect with root as its output for its first 10 s.
std::unique_ptr<Kyed::Project> projectShowing(Kyed::Effect::Node* root) {
    auto project = std::make_unique<Kyed::Project>();
    Kyed::EffectGroup* effect = ProjectTest::addEffect(*project, "shown", root);
    auto channel = std::make_unique<Kyed::MainChannel>();
    std::unique_ptr<Kyed::Effect::TimeBlock> block =
        std::make_unique<Kyed::MainTimeBlock>(0, 10000, effect);
    EXPECT_NE(channel->blocks().insert(block), channel->blocks().end());
    project->channels().push_back(std::move(channel));
    return project;
}

class PlayerDrawing : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windowBox = {0, 0, window().width(), window().height()};
        glStateCache.setViewport(windowBox);
        glStateCache.clearScissorStack();
        glStateCache.setScissorTestEnabled(false);
        glStateCache.setClearColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        glStateCache.setViewport(windowBox);
        glStateCache.clearScissorStack();
        glStateCache.setScissorTestEnabled(false);
    }

    // GL's own viewport and scissor test agree with the cache.
    static void expectGlMatchesCache() {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((GlStateCache::Box{viewport[0], viewport[1], viewport[2], viewport[3]}),
                  glStateCache.viewport);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, glStateCache.isScissorTestEnabled());
    }

    GlStateCache::Box windowBox;
};

TEST_F(PlayerDrawing, DrawsInsideTheLetterboxOnlyAndPutsTheStateBack) {
    const KyTest::Rgba8 red{255, 0, 0, 255};
    const KyTest::Rgba8 green{0, 255, 0, 255};
    // Drawn at the viewport's size, and off-screen at a size of its own scaled into the box.
    for (const bool ownSize : {false, true}) {
        SCOPED_TRACE(ownSize ? "own render size" : "viewport size");
        glStateCache.setClearColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        auto project = projectShowing(new GreenNode);
        Player player(*project);
        if (ownSize)
            player.setRenderSize(800, 600);
        player.render();

        EXPECT_EQ(glStateCache.viewport, windowBox);
        EXPECT_FALSE(glStateCache.isScissorTestEnabled());
        EXPECT_EQ(glStateCache.scissorCount, 0u);
        expectGlMatchesCache();

        // The bars above and below the 16:9 box keep what the window held.
        const GlStateCache::Box box = Kyed::letterboxBox(windowBox, 16, 9);
        ASSERT_GT(box.y, 0);
        const int x = windowBox.width / 2;
        EXPECT_EQ(KyTest::readPixel(x, 0), red);
        EXPECT_EQ(KyTest::readPixel(x, box.y - 1), red);
        EXPECT_EQ(KyTest::readPixel(x, box.y), green);
        EXPECT_EQ(KyTest::readPixel(0, box.y + box.height / 2), green);
        EXPECT_EQ(KyTest::readPixel(windowBox.width - 1, box.y + box.height - 1), green);
        EXPECT_EQ(KyTest::readPixel(x, box.y + box.height), red);
        EXPECT_EQ(KyTest::readPixel(x, windowBox.height - 1), red);
    }
}

TEST_F(PlayerDrawing, AnExceptionFromDrawingPassesOnAfterTheStateIsPutBack) {
    // The caller draws inside a scissor box of its own.
    const GlStateCache::Box callerScissor{0, 0, windowBox.width / 2, windowBox.height};
    glStateCache.pushScissor(callerScissor);
    glStateCache.setScissorTestEnabled(true);

    auto project = projectShowing(new FailingNode);
    Player player(*project);
    try {
        player.render();
        ADD_FAILURE() << "render did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "node failed");
    }

    EXPECT_EQ(glStateCache.viewport, windowBox);
    EXPECT_TRUE(glStateCache.isScissorTestEnabled());
    ASSERT_EQ(glStateCache.scissorCount, 1u);
    EXPECT_EQ(glStateCache.currentScissor(), callerScissor);
    expectGlMatchesCache();
}

TEST_F(PlayerDrawing, AViewportWithoutRoomForTheBoxDrawsNothing) {
    const KyTest::Rgba8 red{255, 0, 0, 255};
    for (const GlStateCache::Box viewport :
         {GlStateCache::Box{0, 0, 0, 0}, GlStateCache::Box{0, 0, 1, 1}}) {
        glStateCache.setViewport(viewport);
        // Drawing would throw: nothing is drawn.
        auto project = projectShowing(new FailingNode);
        Player player(*project);
        EXPECT_NO_THROW(player.render());
        EXPECT_EQ(glStateCache.viewport, viewport);
        EXPECT_FALSE(glStateCache.isScissorTestEnabled());
        EXPECT_EQ(glStateCache.scissorCount, 0u);
    }
    glStateCache.setViewport(windowBox);
    EXPECT_EQ(KyTest::readPixel(0, 0), red);
}

} // namespace

} // namespace player_drawing_test
