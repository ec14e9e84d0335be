// The fixed messages of the frame buffer statuses (no OpenGL needed).

#include "gfx/objects/frame_buffer.h"

#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

namespace frame_buffer_status_text_test {

namespace {

using Ky::FrameBuffer;

// Each status is paired with its exact text and compared by characters, so a reworded message
// fails here as well as a wrong mapping.
TEST(FrameBufferStatusText, GivesTheFixedMessages) {
    // The last three rows check the fallback: zero, GL_FRAMEBUFFER_UNDEFINED and a value with all
    // bits set share one text.
    const struct {
        GLenum status;
        const char* text;
    } cases[] = {
        {GL_FRAMEBUFFER_COMPLETE_EXT, "complete"},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT,
         "attachment(s) not framebuffer attachment complete"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, "no images attached"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "attachments have different dimensions"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "color attachments have different formats"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "unsupported format configuration"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT,
         "number of samples is not the same for all buffers"},
        {0, "unknown error"},
        {GL_FRAMEBUFFER_UNDEFINED, "unknown error"},
        {0xFFFFFFFF, "unknown error"},
    };
    // The status is printed with a failure because the text alone would not tell which of the
    // three "unknown error" rows failed.
    for (const auto& c : cases)
        EXPECT_STREQ(FrameBuffer::statusText(c.status), c.text) << std::hex << c.status;
}

} // namespace

} // namespace frame_buffer_status_text_test
