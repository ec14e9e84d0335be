// The overlay's text drawn into a picture: lines split and cut to what is asked, each character
// drawn as its glyph in the fixed font, bytes outside printable ASCII as '?'.

#include "player/watch/overlay/fixed_font.h"
#include "player/watch/overlay/text_picture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace text_picture_test {

namespace {

using KyWatch::glyphHeight;
using KyWatch::glyphWidth;

// The characters the picture shows, one string per line of cells, read back by matching each
// cell against the glyphs of printable ASCII (a blank cell reads as a space, a cell that matches
// no glyph as '#').
std::vector<std::string> readBack(const KyWatch::TextPicture& picture, int columns, int lines) {
    std::vector<std::string> text;
    for (int line = 0; line < lines; ++line) {
        std::string row;
        for (int column = 0; column < columns; ++column) {
            char found = 0;
            for (int c = ' '; c <= '~' && found == 0; ++c) {
                const std::uint8_t* glyph = KyWatch::glyphRows(static_cast<unsigned char>(c));
                bool same = true;
                for (int y = 0; y < glyphHeight && same; ++y) {
                    for (int x = 0; x < glyphWidth && same; ++x) {
                        const std::size_t at =
                            std::size_t(line * glyphHeight + y) * std::size_t(picture.width) +
                            std::size_t(column * glyphWidth + x);
                        same = (picture.pixels[at] != 0) ==
                               (((glyph[y] >> (glyphWidth - 1 - x)) & 1) != 0);
                    }
                }
                if (same)
                    found = static_cast<char>(c);
            }
            row += found == 0 ? '#' : found;
        }
        text.push_back(row);
    }
    return text;
}

TEST(TextPicture, DrawsTheFirstLinesCutToTheColumnsAndUnprintableBytesAsQuestionMarks) {
    const struct {
        const char* text;
        int maxColumns;
        int maxLines;
        int columns;
        std::vector<std::string> shown; // maxColumns x maxLines cells
    } cases[] = {
        {"ab\ncd", 3, 2, 2, {"ab ", "cd "}},
        {"abcdef\r\nxy\nnot shown", 4, 2, 4, {"abcd", "xy  "}},
        // A line end of CR LF (a compiler's log, a file's text) shows no CR.
        {"ab\r\ncd\r\n", 4, 2, 2, {"ab  ", "cd  "}},
        {"a\tb\x01\xc3\n", 4, 2, 4, {"a b?", "    "}},
        {"", 2, 1, 0, {"  "}},
        {"\n\nthird", 5, 3, 5, {"     ", "     ", "third"}},
    };
    for (const auto& c : cases) {
        const KyWatch::TextPicture picture = KyWatch::drawText(c.text, c.maxColumns, c.maxLines);
        EXPECT_EQ(picture.width, c.maxColumns * glyphWidth) << c.text;
        EXPECT_EQ(picture.height, c.maxLines * glyphHeight) << c.text;
        EXPECT_EQ(picture.columns, c.columns) << c.text;
        EXPECT_EQ(readBack(picture, c.maxColumns, c.maxLines), c.shown) << c.text;
    }
}

TEST(TextPicture, GlyphsDifferAndQuestionMarkStandsForAnyOtherByte) {
    EXPECT_EQ(KyWatch::glyphRows(0), KyWatch::glyphRows('?'));
    EXPECT_EQ(KyWatch::glyphRows(0x7f), KyWatch::glyphRows('?'));
    EXPECT_EQ(KyWatch::glyphRows(0xff), KyWatch::glyphRows('?'));
    // Every printable character but the space has ink, and no two look the same.
    for (int a = '!'; a <= '~'; ++a) {
        const std::string rowsA(
            reinterpret_cast<const char*>(KyWatch::glyphRows(static_cast<unsigned char>(a))),
            glyphHeight);
        EXPECT_NE(rowsA, std::string(glyphHeight, '\0')) << char(a);
        for (int b = a + 1; b <= '~'; ++b)
            EXPECT_NE(rowsA, std::string(reinterpret_cast<const char*>(
                                             KyWatch::glyphRows(static_cast<unsigned char>(b))),
                                         glyphHeight))
                << char(a) << " " << char(b);
    }
}

} // namespace

} // namespace text_picture_test
