#pragma once
// A text drawn in the overlay's font (fixed_font.h) into a picture of coverage values: its lines
// (split at line feeds; a carriage return before one dropped, a tab drawn as a space), each cut to
// a number of characters, and as many of the first lines as a number allows.

#include <cstdint>
#include <string>
#include <vector>

namespace KyWatch {

struct TextPicture {
    int columns = 0; // the longest line's characters, as drawn
    int lines = 0;
    int width = 0;  // columns glyphs wide; the picture's rows are this long
    int height = 0; // lines glyphs high
    // width x height values, rows top first: 255 where a glyph's pixel is set, else 0.
    std::vector<std::uint8_t> pixels;
};

// At most maxLines lines of text, each of at most maxColumns characters, drawn into a picture
// of maxColumns x maxLines glyphs (whatever the text), the text from its top left corner.
TextPicture drawText(const std::string& text, int maxColumns, int maxLines);

} // namespace KyWatch
