// Making a target once more in the colour counterpart of a luminance format the driver cannot
// render to, and the failure that follows an incomplete last attempt.

#include "effect/nodes/texture/luminance_retry.h"

#include "gfx/binding/gl_api.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace luminance_retry_test {

namespace {

using Kyed::Effect::makeWithLuminanceRetry;

constexpr std::uint32_t complete = GL_FRAMEBUFFER_COMPLETE_EXT;
constexpr std::uint32_t unsupported = GL_FRAMEBUFFER_UNSUPPORTED_EXT;

// One format asked for, what the driver answers, and the formats that must have been tried in
// order.
struct Case {
    std::uint32_t format;
    std::vector<std::uint32_t> statuses; // answered by the attempts in turn
    std::vector<std::uint32_t> attempted;
    const char* failure; // null: made
};

TEST(LuminanceRetry, ALuminanceFormatIsTriedOnceMoreAsItsColourCounterpart) {
    // In the second row GL_LUMINANCE is refused and GL_RGB accepted, so two attempts and no
    // failure. GL_RGBA32F is no luminance format and fails after one attempt, and a status of 0
    // gives the message for an unknown error.
    const Case cases[] = {
        {GL_LUMINANCE, {complete}, {GL_LUMINANCE}, nullptr},
        {GL_LUMINANCE, {unsupported, complete}, {GL_LUMINANCE, GL_RGB}, nullptr},
        {GL_SLUMINANCE_ALPHA,
         {unsupported, complete},
         {GL_SLUMINANCE_ALPHA, GL_SRGB_ALPHA},
         nullptr},
        {GL_LUMINANCE16F_ARB,
         {unsupported, unsupported},
         {GL_LUMINANCE16F_ARB, GL_RGB16F},
         "fbo: unsupported format configuration"},
        {GL_RGBA32F, {unsupported}, {GL_RGBA32F}, "fbo: unsupported format configuration"},
        {GL_SRGB, {0}, {GL_SRGB}, "fbo: unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint32_t> attempted;
        const auto attempt = [&](std::uint32_t format) {
            attempted.push_back(format);
            // The format is pushed first, so the first attempt reads statuses[0] and the second
            // statuses[1]. A row needs a status for every attempt it expects.
            return c.statuses[attempted.size() - 1];
        };
        if (c.failure == nullptr) {
            EXPECT_NO_THROW(makeWithLuminanceRetry(c.format, "fbo: ", attempt));
        } else {
            // Caught by hand because the message is compared as well as the type.
            try {
                makeWithLuminanceRetry(c.format, "fbo: ", attempt);
                // Records the failure without leaving, so the attempted formats are still compared
                // below.
                ADD_FAILURE() << "made";
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(std::string(failure.what()), c.failure);
            }
        }
        EXPECT_EQ(attempted, c.attempted);
    }
}

} // namespace

} // namespace luminance_retry_test
