/*
 * Checks a scanner that finds include directives in raw text and reports them as byte offsets for
 * the whole directive and for the name inside it. A helper repeats the search from the end of each
 * match and turns the offsets into strings, which tables of accepted and rejected texts are
 * compared with. The last test calls the scanner directly to pin down what the start position
 * means. Matching is purely textual: comments and line starts play no part.
 */
#include "base/include_directive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace include_directive_test {

namespace {

// Holds copies of the matched text instead of offsets, so the tables can state what they expect as
// plain literals.
struct Found {
    std::string name;
    std::string directive; // the bytes from "#" to the end
    // False when the text ran out before a closing delimiter; the name then reaches to the end of
    // the text.
    bool closed;

    bool operator==(const Found& other) const {
        return name == other.name && directive == other.directive && closed == other.closed;
    }
};

// GoogleTest uses this to print both lists when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << "{" << found.name << ", " << found.directive << ", " << found.closed << "}";
}

std::vector<Found> findAll(const std::string& text) {
    std::vector<Found> found;
    IncludeDirective directive;
    std::size_t pos = 0;
    // Each search resumes at the end of the last match, so adjacent directives are both found: in
    // "#include <l>#include "m"" the first ends at 12, exactly where the second begins. An
    // unclosed directive ends at the text's size, which leaves nothing more to find.
    while (findIncludeDirective(text.data(), text.size(), pos, directive)) {
        found.push_back(
            Found{text.substr(directive.nameBegin, directive.nameEnd - directive.nameBegin),
                  text.substr(directive.begin, directive.end - directive.begin), directive.closed});
        pos = directive.end;
    }
    return found;
}

TEST(IncludeDirective, FindsEveryFormTheGrammarAllows) {
    const struct {
        const char* what;
        std::string text;
        std::vector<Found> found;
    } cases[] = {
        {"quotes", "#include \"a.glsl\"\n", {{"a.glsl", "#include \"a.glsl\"", true}}},
        {"angle brackets", "#include <b.glsl>", {{"b.glsl", "#include <b.glsl>", true}}},
        {"blanks around the word", "# \t\v\finclude \t<c>", {{"c", "# \t\v\finclude \t<c>", true}}},
        {"opened with < and closed with a quote", "#include <d\"", {{"d", "#include <d\"", true}}},
        {"in the middle of a line", "x; #include \"e\" // tail", {{"e", "#include \"e\"", true}}},
        {"inside a comment", "/* #include \"f\" */", {{"f", "#include \"f\"", true}}},
        {"an empty name", "#include \"\"", {{"", "#include \"\"", true}}},
        {"a name across a line break", "#include \"g\nh\"", {{"g\nh", "#include \"g\nh\"", true}}},
        {"unclosed: the rest of the text", "#include \"i\nj", {{"i\nj", "#include \"i\nj", false}}},
        {"a second hash before the word", "##include <k>", {{"k", "#include <k>", true}}},
        {"two directives in order",
         "#include <l>#include \"m\"",
         {{"l", "#include <l>", true}, {"m", "#include \"m\"", true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findAll(c.text), c.found) << c.what;
}

TEST(IncludeDirective, IgnoresTextThatOnlyLooksLikeOne) {
    const char* const texts[] = {
        "#\ninclude \"a\"", // a line break is not a blank
        "#INCLUDE \"a\"",   // case-sensitive
        "#includes \"a\"",  // another word
        "#include a.glsl",  // no opening delimiter
        "#inc",             // cut short
        "#include",         // cut short
        "include \"a\"",    // no hash
        "",
    };
    for (const char* text : texts)
        EXPECT_TRUE(findAll(text).empty()) << text;
}

TEST(IncludeDirective, StartsTheSearchWhereTheCallerSays) {
    const std::string text = "#include <a> #include <b>";
    IncludeDirective directive;
    // Starting at 1 skips the first hash, so the first directive no longer counts. It fills bytes
    // 0 to 11 and a blank follows at 12, which puts the second hash at 13; starting at 14 misses
    // that one too.
    ASSERT_TRUE(findIncludeDirective(text.data(), text.size(), 1, directive));
    EXPECT_EQ(directive.begin, 13u);
    EXPECT_FALSE(findIncludeDirective(text.data(), text.size(), 14, directive));
}

} // namespace

} // namespace include_directive_test
