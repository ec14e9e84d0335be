// The frames of a capture on a driver whose frame buffers encode sRGB themselves (the player leaves
// Mesa's to the transfer by shader, which the program tests see): posed here over the real
// context, the capture's frames hold the colours the player shows on such a screen, mid-grey and
// a blend sRGB-encoded, with and without multisampling, and black bars at another aspect.

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_features.h"
#include "gfx/state/gl_state_cache.h"
#include "player/capture/frame_capture.h"
#include "tests/player/capture/frames_in_memory.h"
#include "tests/player/linux/grey_and_blend_project.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace capture_frames_test {

namespace {

using namespace FrontEndTest;
using CaptureTest::FramesInMemory;

using CaptureFrames = KyTest::GlTest;

// The real context's strings with the version's "Mesa" left out: the driver then counts as one
// whose sRGB frame buffers the player uses.
Ky::GlStrings withoutMesa() {
    Ky::GlStrings strings;
    const auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value != nullptr ? value : "");
    };
    strings.version = text(GL_VERSION);
    strings.version = strings.version.substr(0, strings.version.find(" Mesa"));
    strings.vendor = "a driver with sRGB frame buffers";
    strings.shadingLanguageVersion = text(GL_SHADING_LANGUAGE_VERSION);
    strings.extensions = text(GL_EXTENSIONS);
    return strings;
}

struct Pixel {
    int red, green, blue;
};

Pixel pixelOf(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

bool near(const Pixel& seen, const ShownColour& expected) {
    return std::abs(seen.red - expected.red) <= 1 && std::abs(seen.green - expected.green) <= 1 &&
           std::abs(seen.blue - expected.blue) <= 1;
}

TEST_F(CaptureFrames, WithAnSrgbFrameBufferTheyHoldWhatThePlayerShows) {
    const Ky::GlFeatureOverride pose(withoutMesa());
    ASSERT_TRUE(hasSrgbFramebuffer());
    // As the player's start sets it on such a driver, for this test only.
    struct FramebufferSrgb {
        FramebufferSrgb() { glStateCache.setFramebufferSrgbEnabled(true); }
        ~FramebufferSrgb() { glStateCache.setFramebufferSrgbEnabled(false); }
    } framebufferSrgb;

    Kyed::Project project;
    makeGreyThenBlendProject(project, 1000, 2000);
    // 4:3: a 16:9 picture of 64x36 with bars of 6 rows above and below.
    constexpr int width = 64;
    constexpr int height = 48;
    for (std::int32_t samples : {0, 4}) {
        SCOPED_TRACE(std::to_string(samples) + " samples");
        FramesInMemory sink(width * height * 4);
        {
            Kyed::FrameCapture capture(project, {width, height, samples}, 1, sink);
            capture.drawNextFrame();
            capture.drawNextFrame();
            capture.finish();
        }
        ASSERT_EQ(sink.frames.size(), 2u);
        const ShownColour shown[] = {shownGrey, shownBlend};
        for (std::size_t n = 0; n < 2; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const std::vector<std::uint8_t>& frame = sink.frames[n];
            for (int y : {6, height / 2, height - 7}) {
                for (int x : {0, width / 2, width - 1}) {
                    const Pixel seen = pixelOf(frame, width, x, y);
                    EXPECT_TRUE(near(seen, shown[n]))
                        << "(" << x << ", " << y << ") is (" << seen.red << ", " << seen.green
                        << ", " << seen.blue << ")";
                }
            }
            for (int y : {0, 5, height - 6, height - 1}) {
                const Pixel bar = pixelOf(frame, width, width / 2, y);
                EXPECT_TRUE(near(bar, {0, 0, 0})) << "row " << y << " is (" << bar.red << ", "
                                                  << bar.green << ", " << bar.blue << ")";
            }
        }
    }
}

} // namespace

} // namespace capture_frames_test
