#include "base/program_file.h"

namespace Ky {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipSpace(const char* at, const char* end) {
    while (at != end && isSpace(*at))
        ++at;
    return at;
}

// An entry starting at `at` (after optional whitespace): the position behind its closing quote,
// or null when no whole entry starts there.
const char* matchEntry(const char* at, const char* end, std::vector<ProgramFileEntry>& out) {
    at = skipSpace(at, end);
    if (at == end)
        return nullptr;
    std::uint32_t type;
    switch (*at) {
    case 'v':
    case 'V':
        type = programFileVertexStage;
        break;
    case 'f':
    case 'F':
        type = programFileFragmentStage;
        break;
    default:
        return nullptr;
    }
    at = skipSpace(at + 1, end);
    if (at == end || *at != '"')
        return nullptr;
    const char* const pathBegin = ++at;
    while (at != end && *at != '"')
        ++at;
    if (at == end)
        return nullptr; // no closing quote
    out.push_back(ProgramFileEntry{type, std::string(pathBegin, at)});
    return at + 1;
}

// A comment starting at `at` (after optional whitespace): the position behind its line break, or
// null when no comment starts there.
const char* matchComment(const char* at, const char* end) {
    at = skipSpace(at, end);
    if (at == end || *at != '#')
        return nullptr;
    ++at;
    while (at != end && *at != '\r' && *at != '\n')
        ++at;
    if (at != end && *at == '\r') {
        ++at;
        if (at != end && *at == '\n')
            ++at;
    } else if (at != end && *at == '\n') {
        ++at;
    }
    return at;
}

} // namespace

bool parseProgramFile(const char* begin, const char* end, std::vector<ProgramFileEntry>& out) {
    const char* at = skipSpace(begin, end);
    for (;;) {
        if (const char* next = matchEntry(at, end, out)) {
            at = next;
        } else if (const char* next = matchComment(at, end)) {
            at = next;
        } else {
            break;
        }
    }
    return skipSpace(at, end) == end;
}

} // namespace Ky
