/*
 * Checks how patch text is split into named insertions and replacements, and how a patch behaves
 * as it gathers them. The table test feeds each text to parse on a new patch and compares both
 * maps with the expected ones. Several later tests fill a patch through parse or load, set its
 * name and time by hand, and check what the next call keeps or resets. Files come from an
 * in-memory file system, so no shader file on disk is needed.
 */
#include "gfx/shaders/shader_patch.h"

#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace shader_patch_test {

namespace {

using Ky::ShaderPatch;
using Texts = std::map<std::string, std::string>;

// Copies into the ordered map type of the expected values, so that == doesn't depend on the order
// in which the patch stores its texts.
Texts sorted(const ShaderPatch::Texts& texts) {
    return Texts(texts.begin(), texts.end());
}

struct Case {
    const char* what;
    std::string text;
    Texts insertions;
    Texts replacements;
};

TEST(ShaderPatch, ParsesSections) {
    // A body runs from the header's line end to the # of the end line, which is why spaces in
    // front of #endpatch land in it. In the case with a second end line, the first one records x
    // and its line end; the second starts again from the header and appends x, the first end line
    // and y.
    const Case cases[] = {
        {"one of each kind",
         "#insert \"decl\"\nuniform float t;\n#endpatch\n#replace \"main\"\nc = t;\n#endpatch\n",
         {{"decl", "uniform float t;\n"}},
         {{"main", "c = t;\n"}}},
        {"text outside sections is dropped",
         "before\n#insert \"a\"\nx\n#endpatch\nbetween\n#insert \"b\"\ny\n#endpatch\nafter",
         {{"a", "x\n"}, {"b", "y\n"}},
         {}},
        {"the indentation of the end line belongs to the body",
         "#insert \"a\"\n  x;\n  #endpatch\n",
         {{"a", "  x;\n  "}},
         {}},
        {"empty lines after the header belong to its line",
         "#insert \"a\"\n\n\nx\n#endpatch",
         {{"a", "x\n"}},
         {}},
        {"CR LF line ends", "#insert \"a\"\r\nx\r\n#endpatch\r\n", {{"a", "x\r\n"}}, {}},
        {"CR line ends, then LF ones", "#insert \"a\"\rx\ry\n#endpatch\n", {{"a", "x\ry\n"}}, {}},
        {"whitespace after the hash and before the quote",
         "# \tinsert \t\"a\"\nx\n#  endpatch",
         {{"a", "x\n"}},
         {}},
        {"quote right after the keyword", "#replace\"a\"\nx\n#endpatch", {}, {{"a", "x\n"}}},
        {"text after the closing quote is ignored",
         "#insert \"a\" trailing\nx\n#endpatch",
         {{"a", "x\n"}},
         {}},
        {"a name with inner whitespace",
         "#insert \"my name\"\nx\n#endpatch",
         {{"my name", "x\n"}},
         {}},
        {"a longer word beginning with endpatch ends",
         "#insert \"a\"\nx\n#endpatches here",
         {{"a", "x\n"}},
         {}},
        {"an end line before the first header records nothing", "#endpatch\nx\n", {}, {}},
        {"an end line right after the header records nothing",
         "#insert \"a\"\n#endpatch\n",
         {},
         {}},
        {"a header without a quoted name is not a header", "#insert a\nx\n#endpatch\n", {}, {}},
        {"an empty name is not a header", "#insert \"\"\nx\n#endpatch\n", {}, {}},
        {"an end directive after text on its line is not one",
         "#insert \"a\"\nx; #endpatch\n",
         {},
         {}},
        {"keywords are case-sensitive", "#INSERT \"a\"\nx\n#endpatch\n", {}, {}},
        {"a section without an end line records nothing", "#insert \"a\"\nx\n", {}, {}},
        {"two inserts of one name append",
         "#insert \"a\"\nx\n#endpatch\n#insert \"a\"\ny\n#endpatch\n",
         {{"a", "x\ny\n"}},
         {}},
        {"two replaces of one name: the later wins",
         "#replace \"a\"\nx\n#endpatch\n#replace \"a\"\ny\n#endpatch\n",
         {},
         {{"a", "y\n"}}},
        {"a second end line records the section again, up to that line",
         "#insert \"a\"\nx\n#endpatch\ny\n#endpatch\n",
         {{"a", "x\nx\n#endpatch\ny\n"}},
         {}},
        {"header and footer lines are plain text in a patch file",
         "#replace \"a\"\n#header\nx\n#endpatch\n",
         {},
         {{"a", "#header\nx\n"}}},
    };
    for (const Case& c : cases) {
        // A new patch per case, because parse adds to what is already there.
        ShaderPatch patch;
        patch.parse(c.text);
        EXPECT_EQ(sorted(patch.insertions), c.insertions) << c.what;
        EXPECT_EQ(sorted(patch.replacements), c.replacements) << c.what;
    }
}

TEST(ShaderPatch, LoadsAddUpAndResetNameAndTime) {
    KyTest::MemoryFileSystem fs;
    fs.write("one.glsl", "#insert \"a\"\nx\n#endpatch\n#replace \"r\"\n1\n#endpatch\n");
    fs.write("two.glsl", "#insert \"a\"\ny\n#endpatch\n#replace \"r\"\n2\n#endpatch\n");
    ShaderPatch patch;
    patch.load("one.glsl", &fs);
    // Set between the loads so that the second load has something to reset. Insertions append and
    // the later replacement wins, across files just as within one text.
    patch.name = "named";
    patch.time = 7;
    patch.load("two.glsl", fs);
    EXPECT_EQ(sorted(patch.insertions), (Texts{{"a", "x\ny\n"}}));
    EXPECT_EQ(sorted(patch.replacements), (Texts{{"r", "2\n"}}));
    EXPECT_EQ(patch.name, "");
    EXPECT_EQ(patch.time, 0);
}

TEST(ShaderPatch, UnreadableFileThrowsAndChangesNothing) {
    KyTest::MemoryFileSystem fs;
    ShaderPatch patch;
    patch.parse("#insert \"a\"\nx\n#endpatch\n");
    // Set after parse, which clears the name.
    patch.name = "kept";
    patch.time = 3;
    try {
        patch.load("missing.glsl", &fs);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "missing.glsl: failed to read");
    }
    EXPECT_EQ(patch.name, "kept");
    EXPECT_EQ(patch.time, 3);
    EXPECT_EQ(sorted(patch.insertions), (Texts{{"a", "x\n"}}));

    patch.load(nullptr, &fs); // a null name does nothing
    EXPECT_EQ(patch.name, "kept");
}

TEST(ShaderPatch, RepeatedEndLinesCannotGrowWithoutBound) {
    // Every end line records the body again, from the header to that line: a damaged file of
    // many end lines would record its text over and over.
    std::string text = "#insert \"a\"\n" + std::string(1 << 20, 'x') + "\n";
    // Each end line is 10 bytes, so the k-th would record 1 MiB plus 1 + 10(k - 1) bytes. All 70
    // come to just over 70 MiB, from a file of about 1 MiB.
    for (int i = 0; i < 70; ++i)
        text += "#endpatch\n";
    KyTest::MemoryFileSystem fs;
    fs.write("huge.glsl", text);
    ShaderPatch patch;
    patch.parse("#insert \"b\"\ny\n#endpatch\n");
    EXPECT_THROW(patch.parse(text), std::runtime_error);
    try {
        patch.load("huge.glsl", &fs);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "huge.glsl: patch too large");
    }
    // Neither failed call leaves a part of section a behind, and the section parsed earlier is
    // still there.
    EXPECT_EQ(sorted(patch.insertions), (Texts{{"b", "y\n"}}));
}

TEST(ShaderPatch, EmptyAndClear) {
    ShaderPatch patch;
    EXPECT_TRUE(patch.empty());
    patch.name = "n";
    patch.time = 5;
    EXPECT_TRUE(patch.empty()) << "name and time do not count";
    patch.parse("#replace \"a\"\nx\n#endpatch\n");
    EXPECT_FALSE(patch.empty());
    // parse has cleared the name, so it is set again to give clear something to reset.
    patch.name = "n";
    patch.time = 5;
    patch.clear();
    EXPECT_TRUE(patch.empty());
    EXPECT_EQ(patch.name, "");
    EXPECT_EQ(patch.time, 0);
}

TEST(ShaderPatch, CacheKey) {
    ShaderPatch patch;
    patch.name = "p";
    EXPECT_EQ(patch.cacheKey("file.glsl"), "file.glsl") << "an empty patch adds nothing";
    patch.parse("#insert \"a\"\nx\n#endpatch\n");
    // parse has emptied the name, but the colon still sets the patched file's key apart from the
    // plain file.glsl.
    EXPECT_EQ(patch.cacheKey("file.glsl"), "file.glsl:");
    patch.name = "p";
    EXPECT_EQ(patch.cacheKey("file.glsl"), "file.glsl:p");
    EXPECT_EQ(patch.cacheKey(std::string("other.glsl")), "other.glsl:p");
    // A null file name counts as an empty one, leaving just the colon and the patch name.
    EXPECT_EQ(patch.cacheKey(static_cast<const char*>(nullptr)), ":p");
}

} // namespace

} // namespace shader_patch_test
