/*
 * Checks the conversions between milliseconds and time text, and two helpers that shorten a text
 * or make it printable. Each test is a table of inputs and exact results, which together state the
 * rules for padding, rounding and odd input.
 */
#include "base/text.h"
#include "base/time_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace text_test {

namespace {

TEST(TimeText, FormatTimestamp) {
    const struct {
        std::uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {5000, "0:05"},
        {65250, "1:05.25"},
        {3723500, "1:02:03.5"},
        {1050, "0:01.05"},
        {1005, "0:01"},
        {599990, "9:59.99"},
        {3600000, "1:00:00"},
        {36610000, "10:10:10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTimestamp(c.ms), c.text) << c.ms;
}

TEST(TimeText, TimestampToMs) {
    const struct {
        const char* text;
        std::uint64_t ms;
    } cases[] = {
        {"1:02:03", 3723000},
        {"90", 90000},
        {"1:90", 150000},
        {"1:2:3:4", 3723000},
        {"1::5", 65000},
        {"+7", 7000},
        {"-1", std::uint64_t(0) - 1000},
        {"18446744073709551615", UINT64_MAX * 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timestampToMs(c.text), c.ms) << c.text;
}

TEST(TimeText, TimestampToMsRefusesWhatIsNotAWholeNumber) {
    // The last text is 2^64, one more than fits.
    for (const char* text : {"", "1.5", "1: 2", " 1", "1x", "+", "-", "18446744073709551616"}) {
        try {
            timestampToMs(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "timestampToMs");
        }
    }
}

TEST(Text, ElideMiddle) {
    const struct {
        const char* text;
        std::size_t max;
        // The dots count towards max, and an odd remainder favours the tail: 8 leaves 5
        // characters, 2 in front and 3 behind. Below 3 the dots still come out whole.
        const char* expected;
    } cases[] = {
        {"abcdefghij", 7, "ab...ij"},
        {"abcdefghij", 8, "ab...hij"},
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 4, "...j"},
        {"abcdefghij", 3, "..."},
        {"abcdefghij", 2, "..."},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elideMiddle(c.text, c.max), c.expected) << c.text << " " << c.max;
}

TEST(Text, PrintableNameEscapesBytesOutsidePrintableAscii) {
    const struct {
        std::string name;
        const char* expected;
    } cases[] = {
        {"draw-seq", "draw-seq"},
        {" ~!\\\"{}", " ~!\\\"{}"}, // printable ASCII, backslash included, is kept
        {"", ""},
        {"draw-s\xFF", "draw-s\\xFF"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1B[2J\n\t\x7F", "\\x1B[2J\\x0A\\x09\\x7F"},
        {"caf\xC3\xA9", "caf\\xC3\\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableName(c.name), c.expected) << c.expected;
}

} // namespace

} // namespace text_test
