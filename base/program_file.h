#pragma once
// The grammar of program files (".mf", ".kyf"): short texts that name the vertex and fragment stage
// sources of a GL program. The program loader and the source dependency scanner both read them
// through parseProgramFile.
//
// A program file is a sequence of items separated by any amount of whitespace (C-locale isspace),
// or by none:
//   entry:   a stage letter ("v" or "f", either case), optional whitespace, then a path in double
//            quotes (every byte up to the next double quote, line breaks included, no escapes);
//   comment: "#" and every byte up to the end of its line (CR LF, CR, LF) or of the text.
// A "#" inside a quoted path belongs to the path. After the last item only whitespace may follow.

#include <cstdint>
#include <string>
#include <vector>

namespace Ky {

// The stage types of entries: the values of GL_VERTEX_SHADER and GL_FRAGMENT_SHADER.
constexpr std::uint32_t programFileVertexStage = 0x8B31;
constexpr std::uint32_t programFileFragmentStage = 0x8B30;

struct ProgramFileEntry {
    std::uint32_t type; // programFileVertexStage or programFileFragmentStage
    std::string path;   // as written, byte for byte
};

// Appends the entries of [begin, end) to out in file order and returns whether the whole text is
// a program file. When it is not, the entries read before the first text that is neither an
// entry nor a comment have been appended all the same.
bool parseProgramFile(const char* begin, const char* end, std::vector<ProgramFileEntry>& out);

} // namespace Ky
