/*
 * Checks how a shader source is put together from a file, the files it includes and a patch, and
 * how the newest time among those files is found. assemble runs the assembly on an in-memory file
 * system and returns its pieces; tests compare them one by one where the cuts matter, and through
 * joined where the text alone does. errorOf turns a thrown std::runtime_error into its message, so
 * failures are compared as strings. Some error tests also run newestSourceTime on the same files,
 * since it follows includes too and must stop at cycles and deep nesting.
 */
#include "gfx/shaders/shader_source.h"

#include "gfx/shaders/shader_patch.h"
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace shader_source_test {

namespace {

using Ky::SourcePieces;
using KyTest::MemoryFileSystem;

SourcePieces assemble(MemoryFileSystem& fs, const char* name,
                      const Ky::ShaderPatch* patch = nullptr) {
    SourcePieces pieces;
    Ky::assembleShaderSource(name, &fs, pieces, patch);
    return pieces;
}

std::string joined(const SourcePieces& pieces) {
    std::string text;
    for (const std::string& piece : pieces)
        text += piece;
    return text;
}

// The message of the std::runtime_error that f throws, or "" when it throws none.
template <class F> std::string errorOf(F f) {
    try {
        f();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

Ky::ShaderPatch patchOf(const std::string& text) {
    Ky::ShaderPatch patch;
    patch.parse(text);
    return patch;
}

// ---- Includes ----

TEST(ShaderSource, IncludesAreReplacedByTheFilesTheyName) {
    MemoryFileSystem fs;
    // Each name resolves against the directory of the file that holds the include: y.glsl is asked
    // for by dir/sub/x.glsl and so is read from dir/sub, not dir.
    fs.write("dir/main.glsl", "a #include \"lib.glsl\" b\n#include <sub/x.glsl>\nc");
    fs.write("dir/lib.glsl", "LIB");
    fs.write("dir/sub/x.glsl", "X #include \"y.glsl\"");
    fs.write("dir/sub/y.glsl", "Y");
    EXPECT_EQ(assemble(fs, "dir/main.glsl"), (SourcePieces{"a ", "LIB", " b\n", "X ", "Y", "\nc"}));
}

TEST(ShaderSource, DirectoryIsCutAtTheLastSlashElseTheLastBackslash) {
    // The first path is cut after its last slash, behind c. The second has no slash, so its last
    // backslash, behind b, is used. The third has neither, and nothing is put in front of the
    // include's name.
    const struct {
        const char* file;
        const char* include;
    } cases[] = {
        {"a/b\\c/main.glsl", "a/b\\c/inc.glsl"},
        {"a\\b\\main.glsl", "a\\b\\inc.glsl"},
        {"main.glsl", "inc.glsl"},
    };
    for (const auto& c : cases) {
        MemoryFileSystem fs;
        fs.write(c.file, "#include \"inc.glsl\"");
        fs.write(c.include, "I");
        EXPECT_EQ(assemble(fs, c.file), SourcePieces{"I"}) << c.file;
    }
}

TEST(ShaderSource, IncludesInCommentsAndMixedDelimitersCount) {
    MemoryFileSystem fs;
    // The opening < is closed by a quote here, and the scan pays no heed to the comment. The two
    // slashes stay in front of the included text, so only that text's first line ends up commented
    // out.
    fs.write("main.glsl", "// #include <a.glsl\"\nend");
    fs.write("a.glsl", "A");
    EXPECT_EQ(assemble(fs, "main.glsl"), (SourcePieces{"// ", "A", "\nend"}));
}

TEST(ShaderSource, UnclosedIncludeIsText) {
    MemoryFileSystem fs;
    fs.write("main.glsl", "x #include \"never closed");
    EXPECT_EQ(assemble(fs, "main.glsl"), SourcePieces{"x #include \"never closed"});
}

TEST(ShaderSource, UnreadableFilesNameThemselves) {
    MemoryFileSystem fs;
    fs.write("dir/main.glsl", "#include \"missing.glsl\"");
    EXPECT_EQ(errorOf([&] { assemble(fs, "dir/main.glsl"); }), "dir/missing.glsl: failed to read");
    EXPECT_EQ(errorOf([&] { assemble(fs, "nothing.glsl"); }), "nothing.glsl: failed to read");
    // A name from a damaged file reaches the message with its unprintable bytes escaped.
    fs.write("bad.glsl", "#include \"mi\xFFss\x01ing.glsl\"");
    // Bytes FF and 01 come out as a backslash, x and two uppercase hex digits, while the printable
    // bytes stay as they are.
    EXPECT_EQ(errorOf([&] { assemble(fs, "bad.glsl"); }), "mi\\xFFss\\x01ing.glsl: failed to read");
}

TEST(ShaderSource, EmptyIncludeNameNamesTheDirectoryAndIsNeverOpened) {
    MemoryFileSystem fs;
    fs.write("dir/main.glsl", "#include \"\"");
    EXPECT_EQ(errorOf([&] { assemble(fs, "dir/main.glsl"); }), "dir/: failed to read");
    // The list of opened files shows that the name dir/ was rejected without asking the file
    // system for it.
    EXPECT_EQ(fs.opened, std::vector<std::string>{"dir/main.glsl"});
}

TEST(ShaderSource, NullNameAndEmptyFileAddNothing) {
    MemoryFileSystem fs;
    fs.write("empty.glsl", "");
    // The starting piece shows that assembly appends to the list, and that neither call adds even
    // an empty piece.
    SourcePieces pieces{"kept"};
    Ky::assembleShaderSource(nullptr, &fs, pieces, nullptr);
    Ky::assembleShaderSource("empty.glsl", &fs, pieces, nullptr);
    EXPECT_EQ(pieces, SourcePieces{"kept"});
}

TEST(ShaderSource, IncludeCyclesEndWithAnErrorNamingTheFile) {
    // In the last case the include resolves to s/./a.glsl, which differs from s/a.glsl as text;
    // the cycle is still reported, under the longer spelling.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        const char* error;
    } cases[] = {
        {"a file including itself",
         {{"s/a.glsl", "#include \"a.glsl\""}},
         "s/a.glsl: include cycle"},
        {"two files including each other",
         {{"s/a.glsl", "#include \"b.glsl\""}, {"s/b.glsl", "#include \"a.glsl\""}},
         "s/a.glsl: include cycle"},
        {"a cycle spelled with ./",
         {{"s/a.glsl", "#include \"./a.glsl\""}, {"s/./a.glsl", "#include \"./a.glsl\""}},
         "s/./a.glsl: include cycle"},
    };
    for (const auto& c : cases) {
        MemoryFileSystem fs;
        for (const auto& [name, text] : c.files)
            fs.write(name, text);
        EXPECT_EQ(errorOf([&] { assemble(fs, "s/a.glsl"); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { Ky::newestSourceTime("s/a.glsl", &fs); }), c.error) << c.what;
    }
}

TEST(ShaderSource, DeepNestingAndRunawayIncludesEndWithAnError) {
    MemoryFileSystem fs;
    // The chain ends in a file that exists, so only its length can fail. With a limit of 3, f0 to
    // f3 would each include the next, f4 would hold the end, and the error would name f3.
    for (std::size_t i = 0; i < Ky::maxIncludeDepth + 1; ++i)
        fs.write("f" + std::to_string(i), "#include \"f" + std::to_string(i + 1) + "\"");
    fs.write("f" + std::to_string(Ky::maxIncludeDepth + 1), "end");
    const std::string deep = "f" + std::to_string(Ky::maxIncludeDepth);
    EXPECT_EQ(errorOf([&] { assemble(fs, "f0"); }), deep + ": includes nested too deeply");
    EXPECT_EQ(errorOf([&] { Ky::newestSourceTime("f0", &fs); }),
              deep + ": includes nested too deeply");

    // Each level includes the next twice: 2^40 reads without a limit.
    for (int i = 0; i < 40; ++i) {
        const std::string next = "#include \"g" + std::to_string(i + 1) + "\"";
        fs.write("g" + std::to_string(i), next + next);
    }
    fs.write("g40", "end");
    // Searched for rather than compared whole, because the file named depends on where the limit
    // is hit.
    EXPECT_NE(errorOf([&] { assemble(fs, "g0"); }).find(": too many includes"), std::string::npos);
    EXPECT_NO_THROW(Ky::newestSourceTime("g0", &fs)) << "each file counts once for its time";
}

TEST(ShaderSource, ASourceTooLargeEndsWithAnErrorNamingTheFile) {
    // The file asked for, its control bytes escaped, includes a file of a mebibyte once more
    // often than the assembled text may hold.
    const struct {
        const char* name;
        const char* error;
    } cases[] = {{"s/main.glsl", "s/main.glsl: source too large"},
                 {"s/ma\nin\x1B.glsl", "s/ma\\x0Ain\\x1B.glsl: source too large"}};
    // One more than the whole mebibytes in the limit always exceeds it: a limit of 4 MiB would
    // give 4 + 1 = 5 includes, or 5 MiB of text even before the line ends are counted.
    const std::size_t includes = Ky::maxSourceBytes / (std::size_t(1) << 20) + 1;
    for (const auto& c : cases) {
        MemoryFileSystem fs;
        fs.write("s/big.glsl", std::string(std::size_t(1) << 20, 'x'));
        std::string main;
        for (std::size_t i = 0; i < includes; ++i)
            main += "#include \"big.glsl\"\n";
        fs.write(c.name, main);
        EXPECT_EQ(errorOf([&] { assemble(fs, c.name); }), c.error) << c.error;
    }
}

// ---- Patch points ----

TEST(ShaderSource, InsertionPoints) {
    MemoryFileSystem fs;
    // The text before #insert is kept with its indentation, so the first piece is a, a line end
    // and two spaces. The next piece starts at b, after the two empty lines.
    fs.write("dir/main.glsl", "a\n  #insert \"decl\"\n\n\nb\n");
    fs.write("dir/inc.glsl", "INC");
    EXPECT_EQ(assemble(fs, "dir/main.glsl"), (SourcePieces{"a\n  ", "b\n"}))
        << "without a patch the line and the empty lines after it disappear";
    const Ky::ShaderPatch other = patchOf("#insert \"other\"\nx\n#endpatch\n");
    EXPECT_EQ(assemble(fs, "dir/main.glsl", &other), (SourcePieces{"a\n  ", "b\n"}));
    const Ky::ShaderPatch patch =
        patchOf("#insert \"decl\"\nuniform float t; #include \"inc.glsl\"\n#endpatch\n");
    EXPECT_EQ(assemble(fs, "dir/main.glsl", &patch),
              (SourcePieces{"a\n  ", "uniform float t; ", "INC", "\n", "b\n"}))
        << "includes in the patch text resolve against the file's directory";
}

TEST(ShaderSource, ReplacementBlocks) {
    MemoryFileSystem fs;
    // Default text, footer and header stand in this order in the file, but a patched block comes
    // out as header, new text, footer. Without a patch only the default text appears. Each part
    // runs up to the # of the next directive and so carries that line's indentation.
    fs.write("main.glsl", "top\n"
                          "  #replace \"body\"\n"
                          "  default;\n"
                          "  #footer\n"
                          "  foot;\n"
                          "  #header\n"
                          "  head;\n"
                          "  #endpatch\n"
                          "bottom\n");
    EXPECT_EQ(assemble(fs, "main.glsl"), (SourcePieces{"top\n  ", "  default;\n  ", "bottom\n"}));
    const Ky::ShaderPatch patch = patchOf("#replace \"body\"\nnew;\n#endpatch\n");
    EXPECT_EQ(assemble(fs, "main.glsl", &patch),
              (SourcePieces{"top\n  ", "  head;\n  ", "new;\n", "  foot;\n  ", "bottom\n"}));
    // Insertions and replacements are looked up apart, so an insertion named body leaves the
    // default text in place.
    const Ky::ShaderPatch insertOfThatName = patchOf("#insert \"body\"\nnew;\n#endpatch\n");
    EXPECT_EQ(assemble(fs, "main.glsl", &insertOfThatName),
              (SourcePieces{"top\n  ", "  default;\n  ", "bottom\n"}));
}

TEST(ShaderSource, BlocksThatAreNoPatchPointsStayInTheSource) {
    const Ky::ShaderPatch patch = patchOf("#replace \"r\"\nnew\n#endpatch\n");
    // The patch does hold a text for r, so a block wrongly taken as a patch point would change the
    // output.
    const char* const texts[] = {
        "#replace \"r\"\n#endpatch\nrest\n",       // empty default text
        "#replace \"r\"\n#header\nh\n#endpatch\n", // empty default text, header only
        "#replace \"r\"\ndefault\nno end line\n",  // no end line
        "#endpatch\n#header\n#footer\ntext\n",     // directives outside a block
    };
    for (const char* text : texts) {
        MemoryFileSystem fs;
        fs.write("main.glsl", text);
        EXPECT_EQ(joined(assemble(fs, "main.glsl", &patch)), text);
    }
}

TEST(ShaderSource, SecondEndLineAfterACompletedBlockIsIgnored) {
    MemoryFileSystem fs;
    // The first end line closes the block and the second stays as ordinary text. A patch file
    // differs: there a second end line records its section again.
    fs.write("main.glsl", "#replace \"r\"\ndefault\n#endpatch\nmiddle\n#endpatch\nend\n");
    EXPECT_EQ(joined(assemble(fs, "main.glsl")), "default\nmiddle\n#endpatch\nend\n");
    const Ky::ShaderPatch patch = patchOf("#replace \"r\"\nnew\n#endpatch\n");
    EXPECT_EQ(joined(assemble(fs, "main.glsl", &patch)), "new\nmiddle\n#endpatch\nend\n");
}

TEST(ShaderSource, IncludedFilesHaveTheirPatchPointsFilled) {
    MemoryFileSystem fs;
    fs.write("main.glsl", "#include \"lib.glsl\"\nmain");
    fs.write("lib.glsl", "#replace \"r\"\nold\n#endpatch\n");
    const Ky::ShaderPatch patch = patchOf("#replace \"r\"\nnew\n#endpatch\n");
    // The blank line comes from two line ends: one closes the patch text, the other follows the
    // include in main.glsl.
    EXPECT_EQ(joined(assemble(fs, "main.glsl", &patch)), "new\n\nmain");
}

// ---- Newest source time ----

TEST(ShaderSource, NewestSourceTimeIsTheLatestOfTheFileAndItsIncludes) {
    MemoryFileSystem fs;
    // The times are 10 for main, 30 for inner, 5 for a and 20 for b, so 30 wins. Once b is touched
    // to 40, an include two levels down decides the result.
    fs.write("s/main.glsl", "#replace \"r\"\n#include \"inner.glsl\"\n#endpatch\n#include <a.glsl>",
             10);
    fs.write("s/inner.glsl", "", 30);
    fs.write("s/a.glsl", "#include \"b.glsl\"", 5);
    fs.write("s/b.glsl", "", 20);
    EXPECT_EQ(Ky::newestSourceTime("s/main.glsl", &fs), 30)
        << "an include inside a patch point counts";
    fs.touch("s/b.glsl", 40);
    EXPECT_EQ(Ky::newestSourceTime("s/main.glsl", &fs), 40);
    // The candidates are now 10, -8, 5 and -7. Compared as unsigned values, -7 would be the
    // largest.
    fs.touch("s/b.glsl", -7);
    fs.touch("s/inner.glsl", -8);
    EXPECT_EQ(Ky::newestSourceTime("s/main.glsl", &fs), 10) << "times compare as signed values";
    EXPECT_EQ(Ky::newestSourceTime(nullptr, &fs), 0);
    fs.write("s/a.glsl", "#include \"gone.glsl\"", 5);
    EXPECT_EQ(errorOf([&] { Ky::newestSourceTime("s/main.glsl", &fs); }),
              "s/gone.glsl: failed to read");
}

} // namespace

} // namespace shader_source_test
