#include "base/dependency_scanner.h"

#include "base/paths.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Includes nested deeper than this are not followed. Names are compared after lexical
// normalisation, which ends plain cycles; the limit also ends chains that normalisation cannot
// see through, such as a directory link that leads back to its own parent.
constexpr int kMaxIncludeDepth = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool isSpace(char c) {
    return isBlank(c) || isLineEnd(c);
}

// The names are kept in lexically normal form with '/' separators: the set doubles as the record
// of files already scanned, so one file must have one name however an include spells it
// ("dir/./a.glsl", "dir/sub/../a.glsl"), and callers compare these names with names from other
// places.
std::string normalPath(const std::filesystem::path& path) {
    return path.lexically_normal().generic_string();
}

// name joined to dir as a filesystem path: an empty dir gives name, an absolute name replaces dir.
std::string joinedPath(const std::string& dir, const std::string& name) {
    return normalPath(std::filesystem::path(dir) / name);
}

// The whole of a file that is not yet in names, after adding it there; null when the file was
// already scanned or cannot be read. A name holding a NUL byte names no file this interface can
// open (the name would be cut short), so it counts as missing.
std::unique_ptr<std::vector<char>> readNewFile(std::set<std::string>& names,
                                               const std::string& path, Kyen::FileSystem& fs) {
    if (path.empty() || path.find('\0') != std::string::npos || names.count(path) != 0) {
        return nullptr;
    }
    auto bytes = readFile(path.c_str(), fs);
    if (bytes) {
        names.insert(path);
    }
    return bytes;
}

// Length of text[pos...] matching "#", blanks, "include", blanks, an opening '<' or '"'; 0 when
// no directive starts at pos.
std::size_t directiveHeadLength(const char* text, std::size_t size, std::size_t pos) {
    static constexpr char kWord[] = "include";
    constexpr std::size_t kWordLength = sizeof(kWord) - 1;
    std::size_t at = pos;
    if (text[at] != '#') {
        return 0;
    }
    ++at;
    while (at < size && isBlank(text[at])) {
        ++at;
    }
    if (size - at < kWordLength || std::memcmp(text + at, kWord, kWordLength) != 0) {
        return 0;
    }
    at += kWordLength;
    while (at < size && isBlank(text[at])) {
        ++at;
    }
    if (at == size || (text[at] != '<' && text[at] != '"')) {
        return 0;
    }
    return at + 1 - pos;
}

// The names of every include directive in text, in order. A name runs to the first '>' or '"',
// whichever opened it, so a directive that is never closed names the rest of the text.
std::vector<std::string> includeNames(const std::vector<char>& bytes) {
    std::vector<std::string> names;
    const char* text = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t head = directiveHeadLength(text, size, pos);
        if (head == 0) {
            ++pos;
            continue;
        }
        const std::size_t start = pos + head;
        std::size_t end = start;
        while (end < size && text[end] != '>' && text[end] != '"') {
            ++end;
        }
        names.emplace_back(text + start, end - start);
        pos = end + 1; // past the closing delimiter, or past the end when there is none
    }
    return names;
}

// The file names of the entries of a program description, up to the first text that is neither
// an entry nor a comment.
std::vector<std::string> programEntryNames(const std::vector<char>& bytes) {
    std::vector<std::string> names;
    const char* text = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    const auto skipSpace = [&] {
        while (pos < size && isSpace(text[pos])) {
            ++pos;
        }
    };
    for (;;) {
        skipSpace();
        if (pos == size) {
            return names;
        }
        const char c = text[pos];
        if (c == '#') {
            while (pos < size && !isLineEnd(text[pos])) {
                ++pos;
            }
            continue;
        }
        if (c != 'v' && c != 'V' && c != 'f' && c != 'F') {
            return names;
        }
        ++pos;
        skipSpace();
        if (pos == size || text[pos] != '"') {
            return names;
        }
        const std::size_t start = ++pos;
        while (pos < size && text[pos] != '"') {
            ++pos;
        }
        if (pos == size) {
            return names; // an unclosed name is not an entry
        }
        names.emplace_back(text + start, pos - start);
        ++pos;
    }
}

void scanSource(std::set<std::string>& names, const std::string& path, Kyen::FileSystem& fs,
                int depth) {
    if (depth > kMaxIncludeDepth) {
        return;
    }
    std::vector<std::string> included;
    {
        const auto bytes = readNewFile(names, path, fs);
        if (!bytes) {
            return;
        }
        included = includeNames(*bytes);
    } // the text is released before the includes are read
    const std::string dir = parentPath(path);
    for (const std::string& name : included) {
        scanSource(names, joinedPath(dir, name), fs, depth + 1);
    }
}

} // namespace

void scanSourceDependencies(std::set<std::string>& names, const std::string& path,
                            Kyen::FileSystem& fs) {
    if (path.empty()) {
        return;
    }
    scanSource(names, normalPath(path), fs, 0);
}

void scanProgramDependencies(std::set<std::string>& names, const std::string& path,
                             Kyen::FileSystem& fs) {
    if (path.empty()) {
        return;
    }
    const std::string program = normalPath(path);
    std::vector<std::string> sources;
    {
        const auto bytes = readNewFile(names, program, fs);
        if (!bytes) {
            return;
        }
        sources = programEntryNames(*bytes);
    }
    const std::string dir = parentPath(program);
    for (const std::string& name : sources) {
        scanSource(names, joinedPath(dir, name), fs, 0);
    }
}
