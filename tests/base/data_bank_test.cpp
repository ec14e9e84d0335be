/*
 * Exercises the read-only data bank that supplies shader text. A name passed to openRead is
 * answered from the definition text if it ends in DEFINES, and otherwise looked up in a given file
 * system or, without one, in the archive built into the program. The expected contents of built-in
 * files come from the source directory on disk, so these tests need that directory at run time.
 * The last test opens the embedded archive directly, without a bank.
 */
#include "base/archive.h"
#include "base/data_bank.h"
#include "base/embedded_archives.h"
#include "tests/support/build_paths.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace data_bank_test {

namespace {

// A file that cannot be opened yields an empty string and no error, so a caller has to rule out an
// empty result before trusting a comparison with it.
std::string sourceFile(const std::string& name) {
    std::ifstream in(std::string(KyBuildPaths::databankDir) + "/" + name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

TEST(DataBank, NamesEndingInDefinesOpenTheDefinitionText) {
    const char defines[] = "#define BLENDS1\n#define BLEND_LESS\n";
    Kyed::Effect::DataBank bank(defines, -1);
    struct Case {
        const char* name;
        bool definitions;
    };
    // The match is a case-sensitive comparison of the last seven characters, with no separator
    // required: "xDEFINES" matches, while "EFINES" is shorter than the suffix and must not be read
    // out of bounds.
    const Case cases[] = {
        {"DEFINES", true},   {"shader.DEFINES", true}, {"db://blur/DEFINES", true},
        {"xDEFINES", true},  {"DEFINE", false},        {"defines", false},
        {"DEFINESX", false}, {"Defines", false},       {"EFINES", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t size = 0;
        auto stream = bank.openRead(c.name, &size);
        if (c.definitions) {
            ASSERT_TRUE(stream);
            EXPECT_EQ(size, std::strlen(defines));
            EXPECT_EQ(readAll(*stream), defines);
        } else {
            EXPECT_EQ(stream, nullptr); // passed to the built-in archive, which lacks them
        }
    }
    EXPECT_EQ(bank.openRead(nullptr, nullptr), nullptr);
}

TEST(DataBank, DefinitionLength) {
    const char text[] = "#define A 1\n#define B 2\n";
    struct Case {
        const char* defines;
        long length;
        bool askSize;
        std::string expected;
    };
    // Lengths -1 and 0 both mean "measure up to the terminating zero"; a positive length cuts the
    // text, so 11 keeps just "#define A 1". Null definitions still open as an empty stream, not as
    // a null one.
    const Case cases[] = {
        {text, -1, true, text},          {text, 0, true, text},
        {text, 0, false, text},          {text, -1, false, text},
        {text, 11, true, "#define A 1"}, {nullptr, -1, true, ""},
        {nullptr, 0, false, ""},         {"", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.defines ? " text" : " null")
                                        << (c.askSize ? " with size" : ""));
        Kyed::Effect::DataBank bank(c.defines, c.length);
        // No case has 999 characters, so a size that openRead leaves unset shows up.
        std::size_t size = 999;
        auto stream = bank.openRead("DEFINES", c.askSize ? &size : nullptr);
        ASSERT_TRUE(stream);
        EXPECT_EQ(readAll(*stream), c.expected);
        if (c.askSize) {
            EXPECT_EQ(size, c.expected.size());
        }
        // The length found once is kept: a second open gives the same.
        auto again = bank.openRead("x.DEFINES", &size);
        ASSERT_TRUE(again);
        EXPECT_EQ(size, c.expected.size());
        EXPECT_EQ(readAll(*again), c.expected);
    }
}

TEST(DataBank, ServesTheBuiltInFiles) {
    Kyed::Effect::DataBank bank(nullptr, -1);
    const std::string expected = sourceFile("post-v.glsl");
    // Guards against a missing source file, which would otherwise read as empty text.
    ASSERT_FALSE(expected.empty());
    std::size_t size = 0;
    auto stream = bank.openRead("post-v.glsl", &size);
    ASSERT_TRUE(stream);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(readAll(*stream), expected);
    EXPECT_EQ(bank.openRead("no-such-file.glsl", nullptr), nullptr);

    // Later opens, from this bank or another, are served from the file decoded once: each is a
    // whole, independent stream over it.
    Kyed::Effect::DataBank other(nullptr, -1);
    // Both streams are open before either is read, so a read position shared between them would
    // leave the second one short.
    auto first = bank.openRead("post-v.glsl", nullptr);
    auto second = other.openRead("post-v.glsl", &size);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(readAll(*first), expected);
    EXPECT_EQ(readAll(*second), expected);
    EXPECT_EQ(other.openRead("no-such-file.glsl", nullptr), nullptr);
}

TEST(DataBank, GivenFilesTakeThePlaceOfTheBuiltInOnes) {
    KyTest::MemoryFileSystem files;
    files.write("sb/stage.glsl", "void main() {}\n", 7);
    Kyed::Effect::DataBank bank("#define X\n", -1, &files);
    std::size_t size = 0;
    auto stream = bank.openRead("sb/stage.glsl", &size);
    ASSERT_TRUE(stream);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(readAll(*stream), "void main() {}\n");
    // The built-in archive does hold this name, as the previous test shows; null here proves that
    // a given file system replaces the archive with no fallback to it.
    EXPECT_EQ(bank.openRead("post-v.glsl", nullptr), nullptr);
    auto defines = bank.openRead("sb/DEFINES", nullptr);
    ASSERT_TRUE(defines);
    EXPECT_EQ(readAll(*defines), "#define X\n");
    // The failed look-up of post-v.glsl is recorded too, but sb/DEFINES is absent: the definition
    // text is served without asking the file system.
    EXPECT_EQ(files.opened, (std::vector<std::string>{"sb/stage.glsl", "post-v.glsl"}));
    EXPECT_EQ(bank.modifiedTime("sb/stage.glsl"), 0);
}

TEST(DataBank, DotSegmentsAreResolvedBeforeTheLookUp) {
    KyTest::MemoryFileSystem files;
    files.write("sb/stage.glsl", "void main() {}\n", 15);
    Kyed::Effect::DataBank bank(nullptr, -1, &files);
    for (const char* name : {"make/../sb/stage.glsl", "sb/./stage.glsl", "./sb/stage.glsl"}) {
        SCOPED_TRACE(name);
        auto stream = bank.openRead(name, nullptr);
        ASSERT_TRUE(stream);
        EXPECT_EQ(readAll(*stream), "void main() {}\n");
    }
    // Here the dots climb above the root, so no name is left to look up. In
    // "make/../sb/stage.glsl" the ".." only cancels "make", which need not exist.
    EXPECT_EQ(bank.openRead("../stage.glsl", nullptr), nullptr);
    Kyed::Effect::DataBank builtIn(nullptr, -1);
    EXPECT_TRUE(builtIn.openRead("make/../post-v.glsl", nullptr));
}

TEST(DataBank, NothingHasATimeOrCanBeWritten) {
    Kyed::Effect::DataBank bank("#define X\n", -1);
    for (const char* name : {"post-v.glsl", "DEFINES", "missing", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bank.modifiedTime(name), 0);
        EXPECT_EQ(bank.openWrite(name), nullptr);
    }
    EXPECT_EQ(bank.modifiedTime(nullptr), 0);
    // Prefetching has no result to check; the file merely has to stay readable afterwards.
    bank.prefetch("post-v.glsl");
    EXPECT_TRUE(bank.openRead("post-v.glsl", nullptr));
}

TEST(DataBank, BuiltInArchiveHoldsEveryDataBankFileWithAPackedDirectory) {
    const auto* bytes = reinterpret_cast<const char*>(Kyar::Embedded::dataBank);
    // Has to be an ASSERT: the next lines read the first 8 bytes and must not run on a shorter
    // array.
    ASSERT_GE(Kyar::Embedded::dataBankSize, 12u);
    // The explicit length 8 keeps the four zero bytes in the comparison; without it both strings
    // would end after "KYAR".
    EXPECT_EQ(std::string(bytes, 8), std::string("KYAR\0\0\0\0", 8));
    Kyar::Archive archive(bytes, Kyar::Embedded::dataBankSize);
    for (const std::string& name : archive.listNames()) {
        SCOPED_TRACE(name);
        auto contents = readFile(name.c_str(), archive);
        ASSERT_TRUE(contents);
        // A name without a source file compares against an empty string, so it fails unless the
        // archived entry is empty as well.
        EXPECT_EQ(std::string(contents->begin(), contents->end()), sourceFile(name));
    }
}

} // namespace

} // namespace data_bank_test
