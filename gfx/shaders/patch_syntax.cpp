/*
 * Cuts text into line chunks and recognises a directive at the start of one. The position chunkEnd
 * returns ends one chunk and can begin the next, and matchDirective takes such a range. Both work
 * on positions in the caller's buffer, copy nothing and keep no state between calls.
 */
#include "gfx/shaders/patch_syntax.h"

#include <cstring>

namespace Ky::PatchSyntax {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

std::size_t skipSpace(const char* text, std::size_t at, std::size_t end) {
    while (at < end && isSpace(text[at]))
        ++at;
    return at;
}

template <std::size_t N>
bool startsWith(const char* text, std::size_t at, std::size_t end, const char (&word)[N]) {
    constexpr std::size_t length = N - 1;
    // The length is tested first, so memcmp stays inside the chunk. at must not exceed end, or the
    // unsigned difference would wrap.
    return end - at >= length && std::memcmp(text + at, word, length) == 0;
}

// `#insert "name"` or `#replace "name"` from `at` (just past the "#" and its whitespace).
bool matchSectionHeader(const char* text, std::size_t at, std::size_t end, Directive& out) {
    DirectiveKind kind;
    if (startsWith(text, at, end, "insert")) {
        kind = DirectiveKind::Insert;
        at += 6;
    } else if (startsWith(text, at, end, "replace")) {
        kind = DirectiveKind::Replace;
        at += 7;
    } else {
        return false;
    }
    at = skipSpace(text, at, end);
    if (at == end || text[at] != '"')
        return false;
    const std::size_t nameBegin = ++at;
    while (at < end && text[at] != '"')
        ++at;
    if (at == end || at == nameBegin)
        return false; // unclosed, or an empty name
    // out is written only after the whole header has matched, so a failed try leaves kind None for
    // the keyword tests that follow. For # insert "a" starting at 0, nameBegin is 10 and nameEnd
    // is 11.
    out.kind = kind;
    out.nameBegin = nameBegin;
    out.nameEnd = at;
    return true;
}

} // namespace

std::size_t chunkEnd(const char* text, std::size_t size, std::size_t begin) {
    // The line's end is found with the library's vectorised byte search: the first '\n', then
    // the first '\r' before it (a text may break its lines with either).
    const char* const first = text + begin;
    const char* const last = text + size;
    const auto* newline = static_cast<const char*>(std::memchr(first, '\n', last - first));
    const char* breakAt = newline != nullptr ? newline : last;
    if (const auto* carriage = static_cast<const char*>(std::memchr(first, '\r', breakAt - first)))
        breakAt = carriage;
    std::size_t at = static_cast<std::size_t>(breakAt - text);
    // For ab\r\n\ncd the first break is at 2 and this loop stops at 5, where cd begins.
    while (at < size && isLineBreak(text[at]))
        ++at;
    return at;
}

Directive matchDirective(const char* text, std::size_t begin, std::size_t end) {
    Directive directive;
    std::size_t at = skipSpace(text, begin, end);
    if (at == end || text[at] != '#')
        return directive;
    directive.hash = at;
    at = skipSpace(text, at + 1, end);
    if (matchSectionHeader(text, at, end, directive))
        return directive;
    if (startsWith(text, at, end, "endpatch"))
        directive.kind = DirectiveKind::EndPatch;
    else if (startsWith(text, at, end, "header"))
        directive.kind = DirectiveKind::Header;
    else if (startsWith(text, at, end, "footer"))
        directive.kind = DirectiveKind::Footer;
    // hash is set even when no keyword matched, so kind alone tells whether there is a directive.
    return directive;
}

} // namespace Ky::PatchSyntax
