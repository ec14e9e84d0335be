/*
 * Turns text into a one-byte-a-pixel picture: drawText clears the whole grid, walks the text line
 * by line, and has drawLine copy each line's glyph bits into its row of cells.
 */
#include "player/watch/overlay/text_picture.h"

#include "player/watch/overlay/fixed_font.h"

#include <algorithm>
#include <cstddef>

namespace KyWatch {

namespace {

// Draws line's first columns characters at glyph row `line` of picture.
void drawLine(TextPicture& picture, const char* line, int columns, int row) {
    // columns must not exceed the line's length or the picture's width in glyphs; drawText cuts it
    // to both, as nothing is checked here.
    for (int column = 0; column < columns; ++column) {
        const unsigned char byte =
            line[column] == '\t' ? ' ' : static_cast<unsigned char>(line[column]);
        const std::uint8_t* rows = glyphRows(byte);
        for (int y = 0; y < glyphHeight; ++y) {
            std::uint8_t* out = picture.pixels.data() +
                                std::size_t(row * glyphHeight + y) * std::size_t(picture.width) +
                                std::size_t(column * glyphWidth);
            // The highest of the six bits is the leftmost pixel: x 0 tests bit 5 and x 5 tests bit
            // 0, so a row of 100001 sets the first and last pixels.
            for (int x = 0; x < glyphWidth; ++x)
                out[x] = (rows[y] >> (glyphWidth - 1 - x)) & 1u ? 255 : 0;
        }
    }
}

} // namespace

TextPicture drawText(const std::string& text, int maxColumns, int maxLines) {
    TextPicture picture;
    // A negative limit counts as 0 and gives an empty picture, not a huge size once converted to
    // std::size_t.
    maxColumns = std::max(maxColumns, 0);
    maxLines = std::max(maxLines, 0);
    picture.width = maxColumns * glyphWidth;
    picture.height = maxLines * glyphHeight;
    picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), 0);
    std::size_t start = 0;
    // A line feed at the end starts no further line: "a\n" is one line, while "a\n\nb" is three
    // with a blank one between.
    while (start < text.size() && picture.lines < maxLines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r')
            --length;
        const int columns = int(std::min<std::size_t>(length, std::size_t(maxColumns)));
        drawLine(picture, text.data() + start, columns, picture.lines);
        picture.columns = std::max(picture.columns, columns);
        ++picture.lines;
        start = end + 1;
    }
    return picture;
}

} // namespace KyWatch
