#pragma once
// The line-oriented directives of patch files and of the patch points in shader sources.
//
// A text is cut into line chunks: a chunk runs from its first byte up to the first CR or LF, takes
// in that byte and every CR or LF that directly follows, and ends before the next byte that is
// neither (without a line break it runs to the end of the text). Empty lines therefore belong to
// the chunk of the line before them. A directive begins its chunk after optional whitespace
// (C-locale isspace) and lies wholly inside it; keywords are case-sensitive:
//   #insert "name"    #replace "name"   (whitespace allowed after "#" and before the quote; text
//                                        after the closing quote is ignored)
//   #header  #footer  #endpatch          (a longer word beginning with the keyword counts too)
// This code is free of GL.

#include <cstddef>

namespace Ky::PatchSyntax {

enum class DirectiveKind { None, Insert, Replace, Header, Footer, EndPatch };

struct Directive {
    DirectiveKind kind = DirectiveKind::None;
    std::size_t hash = 0;      // position of the "#"
    std::size_t nameBegin = 0; // the quoted name of Insert and Replace
    std::size_t nameEnd = 0;
};

// One past the last byte of the chunk that starts at `begin` (begin < size).
std::size_t chunkEnd(const char* text, std::size_t size, std::size_t begin);

// The directive that the chunk [begin, end) holds, or kind None.
Directive matchDirective(const char* text, std::size_t begin, std::size_t end);

} // namespace Ky::PatchSyntax
