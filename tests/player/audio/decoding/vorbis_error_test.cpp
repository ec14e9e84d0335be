/*
 * Checks that a nonzero code becomes a std::runtime_error with a fixed text, and that zero throws
 * nothing.
 */
#include "player/audio/decoding/vorbis_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vorbis_error_test {

namespace {

TEST(VorbisError, EachCodeHasItsText) {
    struct Case {
        int code;
        const char* text;
    };
    for (const Case& c : {
             // The last three rows share the fallback text: -131 lies between codes with their own
             // texts and 1 is positive, so neither a range nor a sign test could pass.
             Case{-128, "vorbis: A read from media returned an error."},
             Case{-129, "vorbis: Internal logic fault; indicates a bug or heap/stack corruption."},
             Case{-132, "vorbis: Bitstream is not Vorbis data."},
             Case{-133, "vorbis: Invalid Vorbis bitstream header."},
             Case{-134, "vorbis: Vorbis version mismatch."},
             Case{-131, "vorbis: Unknown error."},
             Case{-3, "vorbis: Unknown error."},
             Case{1, "vorbis: Unknown error."},
         }) {
        // Names the code in a failure, as all rows share the same assertions.
        SCOPED_TRACE(c.code);
        try {
            Kyed::throwVorbisError(c.code);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            // Compares the whole text, prefix included.
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(VorbisError, ZeroIsNoError) {
    EXPECT_NO_THROW(Kyed::throwVorbisError(0));
}

} // namespace

} // namespace vorbis_error_test
