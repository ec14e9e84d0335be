/*
 * Finds include directives by jumping from one "#" to the next with memchr and testing each with
 * nameStart. The result holds offsets into the caller's text, and passing out.end back as from
 * continues the search.
 */
#include "base/include_directive.h"

#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The position of the name's first byte when a directive begins at `at`, or 0 when none does (a
// directive's name never starts at position 0).
std::size_t nameStart(const char* text, std::size_t size, std::size_t at) {
    static constexpr char word[] = "include";
    constexpr std::size_t wordLength = sizeof word - 1;
    ++at; // the "#"
    while (at < size && isBlank(text[at]))
        ++at;
    // at never exceeds size here, so the subtraction cannot wrap, and the length test keeps memcmp
    // inside the text.
    if (size - at < wordLength || std::memcmp(text + at, word, wordLength) != 0)
        return 0;
    at += wordLength;
    while (at < size && isBlank(text[at]))
        ++at;
    if (at == size || (text[at] != '<' && text[at] != '"'))
        return 0;
    return at + 1;
}

} // namespace

bool findIncludeDirective(const char* text, std::size_t size, std::size_t from,
                          IncludeDirective& out) {
    for (std::size_t at = from; at < size; ++at) {
        const void* hash = std::memchr(text + at, '#', size - at);
        if (!hash)
            return false;
        at = std::size_t(static_cast<const char*>(hash) - text);
        const std::size_t name = nameStart(text, size, at);
        // The loop then steps one byte past this "#", so in "##include" the second "#" is still
        // tried.
        if (name == 0)
            continue;
        std::size_t close = name;
        while (close < size && text[close] != '>' && text[close] != '"')
            ++close;
        // For #include "a.h" at position 0: begin 0, nameBegin 10, nameEnd 13, end 14.
        out.begin = at;
        out.nameBegin = name;
        out.nameEnd = close;
        out.closed = close < size;
        out.end = out.closed ? close + 1 : size;
        return true;
    }
    return false;
}
