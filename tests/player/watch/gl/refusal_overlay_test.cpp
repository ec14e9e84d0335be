// The refusal overlay on a context: the text's pixels in the frame's top left corner on the dark
// box, every other pixel untouched, the GL state as it was; a frame too small for the whole text
// shows as much as fits, one too small for a character nothing; the text's texture is written
// only when the text changes.

#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "player/watch/overlay/fixed_font.h"
#include "player/watch/overlay/refusal_overlay.h"
#include "player/watch/overlay/text_picture.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"
#include "tests/support/gl_state_comparison.h"
#include "tests/support/texture_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace refusal_overlay_test {

namespace {

using KyTest::Rgba8;
using KyWatch::glyphHeight;
using KyWatch::glyphWidth;
using KyWatch::RefusalOverlay;
using Box = GlStateCache::Box;

constexpr int targetWidth = 160;
constexpr int targetHeight = 120;
// The frame's colour, and the box's over it (a quarter of it through the box).
const Rgba8 background{200, 120, 40, 255};
const Rgba8 shaded{50, 30, 10, 255};
const Rgba8 ink{255, 255, 255, 255};

bool near(const Rgba8& a, const Rgba8& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

class RefusalOverlayTest : public KyTest::GlRenderTest {
protected:
    // Fills the target with the background and sets state the overlay changes while it draws.
    void prepareFrame() {
        glStateCache.setScissorTestEnabled(false);
        glStateCache.setClearColor4f(background.r / 255.0f, background.g / 255.0f,
                                     background.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glStateCache.setDepthTestEnabled(true);
        glStateCache.setCullFaceEnabled(true);
        glStateCache.setBlendEnabled(false);
        glStateCache.setBlendFunc(GL_ONE, GL_ZERO);
        glStateCache.setScissorTestEnabled(true);
        glStateCache.setActiveTexture(1);
    }

    void TearDown() override {
        glStateCache.setScissorTestEnabled(false);
        glStateCache.setActiveTexture(0);
        KyTest::GlRenderTest::TearDown();
    }

    // Draws over frame and expects the state as before.
    void drawAndExpectStateKept(const RefusalOverlay& overlay, const Box& frame) {
        const GlStateCache before = glStateCache;
        overlay.draw(frame);
        EXPECT_EQ(KyTest::differencesBetween(before, glStateCache), std::vector<std::string>{});
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>{});
    }

    // Expects the text's first `lines` lines cut to `columns` characters on the box in box (GL
    // window coordinates), or no box at all, and the background everywhere else.
    void expectPicture(const std::string& text, std::optional<Box> box, int columns, int lines) {
        const KyWatch::TextPicture picture = KyWatch::drawText(text, columns, lines);
        const std::vector<Rgba8> pixels = KyTest::readPixels(0, 0, targetWidth, targetHeight);
        int wrong = 0;
        for (int y = 0; y < targetHeight; ++y) {
            for (int x = 0; x < targetWidth; ++x) {
                Rgba8 expected = background;
                if (box && x >= box->x && x < box->x + box->width && y >= box->y &&
                    y < box->y + box->height) {
                    // The text's pixel, counted from the box's top left corner inside the padding.
                    const int tx = x - box->x - RefusalOverlay::padding;
                    const int ty = box->y + box->height - 1 - y - RefusalOverlay::padding;
                    const bool inText =
                        tx >= 0 && ty >= 0 && tx < picture.width && ty < picture.height;
                    expected = inText && picture.pixels[std::size_t(ty * picture.width + tx)] != 0
                                   ? ink
                                   : shaded;
                }
                const Rgba8 seen = pixels[std::size_t(y * targetWidth + x)];
                if (!near(seen, expected) && ++wrong <= 5)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << seen << ", expected "
                                  << expected;
            }
        }
        EXPECT_EQ(wrong, 0) << text;
    }
};

TEST_F(RefusalOverlayTest, DrawsTheTextInTheFramesCornerAndLeavesTheRestAndTheState) {
    KyTest::TextureTarget target(targetWidth, targetHeight);
    ASSERT_TRUE(target.complete());
    RefusalOverlay overlay;
    const std::string text = "a.glsl: not\n0:9(1): error\n\x01~";
    overlay.show(text);
    prepareFrame();
    drawAndExpectStateKept(overlay, Box{0, 0, targetWidth, targetHeight});
    // 13 columns and 3 lines, 8 pixels from the top and left edges.
    const int width = 13 * glyphWidth + 2 * RefusalOverlay::padding;
    const int height = 3 * glyphHeight + 2 * RefusalOverlay::padding;
    expectPicture(
        text,
        Box{RefusalOverlay::margin, targetHeight - RefusalOverlay::margin - height, width, height},
        13, 3);

    // An empty text shows nothing.
    overlay.show("");
    prepareFrame();
    drawAndExpectStateKept(overlay, Box{0, 0, targetWidth, targetHeight});
    expectPicture(text, std::nullopt, 0, 0);
}

// The box keeps to the frame (here letterboxed inside the target) and its upper half: what does
// not fit is cut, whole characters and lines at a time.
TEST_F(RefusalOverlayTest, AFrameTooSmallShowsACutTextOrNothing) {
    KyTest::TextureTarget target(targetWidth, targetHeight);
    ASSERT_TRUE(target.complete());
    RefusalOverlay overlay;
    const std::string text = "abcdefgh\nijkl\nmnop";
    overlay.show(text);
    const int columnsOf30 =
        (30 - 2 * (RefusalOverlay::margin + RefusalOverlay::padding)) / glyphWidth;
    const struct {
        Box frame;
        int columns; // 0: nothing shown
        int lines;
    } cases[] = {
        {{0, 0, targetWidth, targetHeight}, 8, 3},
        {{10, 5, 30 + glyphWidth, 60}, columnsOf30 + 1, 1},
        {{0, 0, 29, 100}, 0, 0},
        {{0, 0, targetWidth,
          2 * (RefusalOverlay::margin + 2 * RefusalOverlay::padding + glyphHeight) - 1},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.x) + "," + std::to_string(c.frame.y) + " " +
                     std::to_string(c.frame.width) + "x" + std::to_string(c.frame.height));
        prepareFrame();
        drawAndExpectStateKept(overlay, c.frame);
        if (c.columns == 0) {
            expectPicture(text, std::nullopt, 0, 0);
            continue;
        }
        const int width = c.columns * glyphWidth + 2 * RefusalOverlay::padding;
        const int height = c.lines * glyphHeight + 2 * RefusalOverlay::padding;
        expectPicture(text,
                      Box{c.frame.x + RefusalOverlay::margin,
                          c.frame.y + c.frame.height - RefusalOverlay::margin - height, width,
                          height},
                      c.columns, c.lines);
    }
}

TEST_F(RefusalOverlayTest, WritesTheTextsTextureOnlyWhenTheTextChanges) {
    KyTest::TextureTarget target(targetWidth, targetHeight);
    ASSERT_TRUE(target.complete());
    RefusalOverlay overlay;
    overlay.show("first");
    const auto uploads = [](const KyTest::GlCallCounter& counter) {
        return counter.count("glTexSubImage2D") + counter.count("glTextureSubImage2DEXT");
    };
    KyTest::GlCallCounter counter;
    overlay.draw(Box{0, 0, targetWidth, targetHeight});
    overlay.show("first");
    overlay.draw(Box{0, 0, targetWidth, targetHeight});
    EXPECT_EQ(uploads(counter), 0u);
    overlay.show("second");
    EXPECT_EQ(uploads(counter), 1u);
}

} // namespace

} // namespace refusal_overlay_test
