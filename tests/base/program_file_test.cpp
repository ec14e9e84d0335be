/*
 * Checks a parser for text made of entries, each a stage letter followed by a quoted path, with
 * whitespace and hash comments allowed around them. It appends the entries to the caller's vector
 * and returns whether the whole text was well formed. Parsing stops at the first thing that does
 * not fit, but entries already read stay in the vector. Two tables go through a small wrapper, and
 * the last test calls the parser with a vector that is not empty.
 */
#include "base/program_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace program_file_test {

namespace {

using Ky::parseProgramFile;
using Ky::ProgramFileEntry;

constexpr std::uint32_t V = Ky::programFileVertexStage;
constexpr std::uint32_t F = Ky::programFileFragmentStage;

// Keeps the result and the entries side by side, because a failed parse can still have produced
// some.
struct Parsed {
    bool ok;
    std::vector<std::pair<std::uint32_t, std::string>> entries;
};

Parsed parse(const std::string& text) {
    std::vector<ProgramFileEntry> entries;
    // The end is passed as a pointer, so the size of the text marks where it stops and a NUL
    // inside it is ordinary input.
    Parsed parsed{parseProgramFile(text.data(), text.data() + text.size(), entries), {}};
    for (const ProgramFileEntry& entry : entries)
        parsed.entries.emplace_back(entry.type, entry.path);
    return parsed;
}

struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::pair<std::uint32_t, std::string>> entries;
};

TEST(ProgramFile, ParsesEntriesCommentsAndWhitespace) {
    // Quotes take everything up to the next quote into the path, including hashes and line breaks.
    // Outside them a hash starts a comment that a CR or an LF ends, so "# one\rv "a"" still gives
    // an entry. Entries need no whitespace between them, since the closing quote already ends one.
    const Case cases[] = {
        {"empty text", "", true, {}},
        {"whitespace only", " \t\r\n\v\f", true, {}},
        {"comment only", "# a program\n", true, {}},
        {"comment at the very end", "v \"a\" # no line break", true, {{V, "a"}}},
        {"one stage per line",
         "v \"a.glsl\"\nf \"b.glsl\"\n",
         true,
         {{V, "a.glsl"}, {F, "b.glsl"}}},
        {"upper-case letters", "V \"a\"\nF \"b\"", true, {{V, "a"}, {F, "b"}}},
        {"no whitespace between entries", "v\"a\"f\"b\"", true, {{V, "a"}, {F, "b"}}},
        {"whitespace and line breaks inside an entry", "v \t\r\n \"a\"", true, {{V, "a"}}},
        {"hash inside a path", "f \"x#y.glsl\" # comment", true, {{F, "x#y.glsl"}}},
        {"line break inside a path", "v \"a\nb\"", true, {{V, "a\nb"}}},
        {"empty path", "v \"\"", true, {{V, ""}}},
        {"CR LF comment", "# one\r\nv \"a\"", true, {{V, "a"}}},
        {"CR comment", "# one\rv \"a\"", true, {{V, "a"}}},
        {"comment right after an entry", "v \"a\"#c\nf \"b\"", true, {{V, "a"}, {F, "b"}}},
        {"bytes above ASCII in a path",
         "v \"\xc3\xa9t\xc3\xa9\"",
         true,
         {{V, "\xc3\xa9t\xc3\xa9"}}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.ok, c.ok) << c.what;
        EXPECT_EQ(parsed.entries, c.entries) << c.what;
    }
}

TEST(ProgramFile, RejectsOtherTextButKeepsTheEntriesBeforeIt) {
    // After "v "a" junk" the parser does not go on to find the entry for b. The NUL case passes
    // its length, 5 + 1 + 5 = 11; without it the string would end after the first entry and parse
    // successfully.
    const Case cases[] = {
        {"another stage letter", "g \"a\"", false, {}},
        {"a letter without a path", "v", false, {}},
        {"a letter and a bare word", "v a.glsl", false, {}},
        {"a missing closing quote", "v \"a", false, {}},
        {"a stray word after an entry", "v \"a\" junk f \"b\"", false, {{V, "a"}}},
        {"a quote without a letter", "\"a\"", false, {}},
        {"a letter after the last entry", "v \"a\" f", false, {{V, "a"}}},
        {"a NUL byte between entries", std::string("v \"a\"\0f \"b\"", 11), false, {{V, "a"}}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.text);
        EXPECT_EQ(parsed.ok, c.ok) << c.what;
        EXPECT_EQ(parsed.entries, c.entries) << c.what;
    }
}

TEST(ProgramFile, AppendsToWhatTheVectorHolds) {
    std::vector<ProgramFileEntry> entries{{V, "kept"}};
    const std::string text = "f \"new\"";
    EXPECT_TRUE(parseProgramFile(text.data(), text.data() + text.size(), entries));
    // Stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "kept");
    EXPECT_EQ(entries[1].path, "new");
}

} // namespace

} // namespace program_file_test
