/*
 * Checks the version number type on plain values, with no driver or context: parsing from a
 * driver's text, ordering, the atLeast test and printing. Parsing never reports an error; whatever
 * cannot be read is left as zero, so an unreadable version compares below every real one.
 */
#include "gfx/binding/gl_version.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gl_version_test {

namespace {

using Ky::GlVersionNumber;
using Ky::parseGlVersion;

TEST(GlVersionNumber, ReadsUpToThreeNumbersOfTheDriversText) {
    // Only the leading number counts: "1.4 (2.1 Mesa 7.0.4)" is 1.4. Reading stops at the first
    // field that fails, so "3.-1" keeps its 3, while 99999999999 does not fit 32 bits and leaves
    // even the following .1 unread.
    const std::pair<const char*, GlVersionNumber> cases[] = {
        {"2.1 Mesa 9.0.3", {2, 1, 0}},
        {"3.3.0 NVIDIA 310.44", {3, 3, 0}},
        {"1.4 (2.1 Mesa 7.0.4)", {1, 4, 0}},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", {4, 5, 0}},
        {"1.2.1", {1, 2, 1}},
        {"4.6.0 NVIDIA 535.54.03", {4, 6, 0}},
        {"  3.0 leading blanks", {3, 0, 0}},
        {"1.20", {1, 20, 0}},
        {"2", {2, 0, 0}},
        {"", {0, 0, 0}},
        {"OpenGL ES 3.2", {0, 0, 0}},
        {"-1.5", {0, 0, 0}},
        {"3.-1", {3, 0, 0}},
        {"99999999999.1", {0, 0, 0}},
    };
    for (const auto& [text, expected] : cases) {
        const GlVersionNumber version = parseGlVersion(text);
        EXPECT_EQ(version.major, expected.major) << text;
        EXPECT_EQ(version.minor, expected.minor) << text;
        EXPECT_EQ(version.release, expected.release) << text;
    }
}

TEST(GlVersionNumber, NullTextReadsAsZero) {
    EXPECT_EQ(parseGlVersion(nullptr), (GlVersionNumber{0, 0, 0}));
}

TEST(GlVersionNumber, FieldLimitLeavesTheRestZero) {
    EXPECT_EQ(parseGlVersion("4.50.7", 2), (GlVersionNumber{4, 50, 0}));
    EXPECT_EQ(parseGlVersion("4.50.7", 1), (GlVersionNumber{4, 0, 0}));
}

TEST(GlVersionNumber, ComparesLexicographically) {
    // Kept in strictly ascending order, since position is the expected result. 1.10 follows 1.3
    // because fields compare as numbers, and the largest 32-bit value would sort first if taken as
    // signed.
    const GlVersionNumber ordered[] = {{0, 0, 0}, {1, 2, 1},  {1, 3, 0},
                                       {1, 3, 1}, {1, 10, 0}, {2, 0, 0},
                                       {2, 1, 0}, {10, 0, 0}, {4294967295u, 0, 0}};
    for (const GlVersionNumber& a : ordered) {
        for (const GlVersionNumber& b : ordered) {
            // Both references point into the same array, so comparing addresses compares
            // positions.
            const bool aFirst = &a < &b;
            EXPECT_EQ(a < b, aFirst);
            EXPECT_EQ(a == b, &a == &b);
            EXPECT_EQ(a >= b, !aFirst);
        }
    }
}

TEST(GlVersionNumber, AtLeastMeetsRequirementsFromBelow) {
    const GlVersionNumber version{2, 1, 0};
    EXPECT_TRUE(version.atLeast(2, 1));
    // The minor number decides first: 1 exceeds 0, so the missing release 5 does not matter.
    EXPECT_TRUE(version.atLeast(2, 0, 5));
    EXPECT_TRUE(version.atLeast(1, 5));
    EXPECT_FALSE(version.atLeast(2, 1, 1));
    EXPECT_FALSE(version.atLeast(3, 0));
    EXPECT_FALSE((GlVersionNumber{0, 9, 0}).atLeast(1, 5));
}

TEST(GlVersionNumber, PrintsReleaseOnlyWhenNotZero) {
    // The minor number is printed even when zero, giving "0.0".
    const std::pair<GlVersionNumber, const char*> cases[] = {
        {{2, 1, 0}, "2.1"}, {{3, 3, 1}, "3.3.1"}, {{0, 0, 0}, "0.0"}, {{1, 20, 0}, "1.20"}};
    for (const auto& [version, text] : cases) {
        std::ostringstream out;
        out << version;
        EXPECT_EQ(out.str(), text);
    }
}

} // namespace

} // namespace gl_version_test
