/*
 * Checks how diagnostic texts become output lines. DistinctLogSink writes a text the first time it
 * arrives, puts the program's name before each of its lines, and falls silent after one notice
 * once a limit on texts or bytes is passed. The formatting by diagnosticLines and the choice of
 * name by programName are also tested directly.
 */
#include "base/distinct_log_sink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace distinct_log_sink_test {

namespace {

using Kyed::DistinctLogSink;

TEST(DistinctLogSink, WritesEachDistinctTextOnceAfterTheProgramsName) {
    std::ostringstream out;
    DistinctLogSink sink("player", out);
    sink.write("models/creature.kym: incorrect magic");
    sink.write("shaders/sky-f.glsl: 0:3(1): error: syntax error");
    sink.write("models/creature.kym: incorrect magic"); // a second node of the same file
    sink.write("models/creature.kym: incorrect magic");
    sink.write("shaders/sky-f.glsl: 0:3(1): error: syntax error");
    sink.write("models/Creature.kym: incorrect magic"); // another text
    EXPECT_EQ(out.str(), "player: models/creature.kym: incorrect magic\n"
                         "player: shaders/sky-f.glsl: 0:3(1): error: syntax error\n"
                         "player: models/Creature.kym: incorrect magic\n");
}

TEST(DistinctLogSink, LinesOfATextEachCarryTheName) {
    // CR LF counts as one line end, and lines that are empty or hold only blanks produce no
    // output. Other control bytes, tabs included, appear as \x and two hex digits, so a text
    // cannot steer the terminal.
    const struct {
        const char* what;
        std::string text;
        std::string lines;
    } cases[] = {
        {"one line", "fbo: incomplete", "p: fbo: incomplete\n"},
        {"a driver log of two lines with its line feed", "0:3(1): error: a\n0:4(2): error: b\n",
         "p: 0:3(1): error: a\np: 0:4(2): error: b\n"},
        {"CR LF line ends and a blank line", "a\r\n\r\n  \nb\r\n", "p: a\np: b\n"},
        {"terminal controls and bytes of a damaged file escaped", "x\x1B[2J\xFF\ty",
         "p: x\\x1B[2J\\xFF\\x09y\n"},
        {"NUL inside", std::string("a\0b", 3), "p: a\\x00b\n"},
        {"empty", "", ""},
        {"only line feeds", "\n\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same row checks the formatting alone and then through a sink, where the second write
        // of the same text must add nothing.
        EXPECT_EQ(Kyed::diagnosticLines("p", c.text), c.lines);
        std::ostringstream out;
        DistinctLogSink sink("p", out);
        sink.write(c.text);
        sink.write(c.text);
        EXPECT_EQ(out.str(), c.lines);
    }
}

TEST(DistinctLogSink, PastItsLimitsOneNoticeAndNothingMore) {
    {
        SCOPED_TRACE("count of texts");
        std::ostringstream out;
        // Room for two texts: a and b fill it, and the repeated a costs nothing. c brings the
        // notice; d, b and e then leave no trace.
        DistinctLogSink sink("player", out, 2, 1000);
        for (const char* text : {"a", "b", "a", "c", "d", "b", "e"})
            sink.write(text);
        EXPECT_EQ(out.str(), "player: a\nplayer: b\nplayer: further diagnostics are not shown\n");
    }
    {
        SCOPED_TRACE("bytes of texts");
        std::ostringstream out;
        // Room for six bytes: abc and def use exactly six, with the repeated abc not counted. g
        // would be the seventh byte and brings the notice instead.
        DistinctLogSink sink("player", out, 100, 6);
        for (const char* text : {"abc", "abc", "def", "g", "abc"})
            sink.write(text);
        EXPECT_EQ(out.str(),
                  "player: abc\nplayer: def\nplayer: further diagnostics are not shown\n");
    }
}

TEST(DistinctLogSink, ProgramNameIsTheLastComponentOfTheCommand) {
    // An empty last component, as in "dir/", gives the fallback, and so does a null pointer, which
    // a program started without arguments can receive.
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"player", "player"},
        {"./player", "player"},
        {"/opt/demo/bin/player", "player"},
        {"build/release/player/player", "player"},
        {"../my demo", "my demo"},
        {"", "fallback"},
        {"dir/", "fallback"},
        {nullptr, "fallback"},
    };
    // The failure message replaces a null argv0 with "(none)", because streaming a null char
    // pointer is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(Kyed::programName(c.argv0, "fallback"), c.name)
            << (c.argv0 != nullptr ? c.argv0 : "(none)");
}

} // namespace

} // namespace distinct_log_sink_test
