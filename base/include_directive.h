#pragma once
// Finding the include directives of shader source text. The shader source assembler and the source
// dependency scanner read directives through findIncludeDirective.
//
// A directive is "#", any number of blanks (whitespace other than CR and LF), "include", blanks,
// an opening "<" or double quote, the name (every byte up to the first ">" or double quote, line
// breaks included), and a closing ">" or double quote; either closing byte ends either form. It
// need not begin a line, and directives inside comments count like any other.

#include <cstddef>

struct IncludeDirective {
    std::size_t begin = 0;     // the "#"
    std::size_t nameBegin = 0; // the first byte of the name
    std::size_t nameEnd = 0;   // one past the name: the closing byte, or the end of the text
    std::size_t end = 0;       // one past the closing byte; the end of the text when unclosed
    bool closed = false;       // false when the text ends before a closing byte
};

// Finds the first directive that begins at or after `from` in text[0, size). An unclosed directive
// (the text ends inside its name) is reported with closed false; no directive can follow it.
// Returns false when there is none.
bool findIncludeDirective(const char* text, std::size_t size, std::size_t from,
                          IncludeDirective& out);
