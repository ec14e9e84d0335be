#include "base/dependency_scanner.h"

#include "base/include_directive.h"
#include "base/paths.h"
#include "base/program_file.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Includes nested deeper than this are not followed. Names are compared after lexical
// normalisation, which ends plain cycles; the limit also ends chains that normalisation cannot
// see through, such as a directory link that leads back to its own parent.
constexpr int kMaxIncludeDepth = 64;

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

// The names of every include directive in the text, in order. A directive whose closing delimiter
// is missing names the rest of the text.
std::vector<std::string> includeNames(const std::vector<char>& bytes) {
    std::vector<std::string> names;
    IncludeDirective directive;
    std::size_t pos = 0;
    while (findIncludeDirective(bytes.data(), bytes.size(), pos, directive)) {
        names.emplace_back(bytes.data() + directive.nameBegin,
                           directive.nameEnd - directive.nameBegin);
        pos = directive.end;
    }
    return names;
}

// The file names of the entries of a program description, up to the first text that is neither
// an entry nor a comment.
std::vector<std::string> programEntryNames(const std::vector<char>& bytes) {
    std::vector<Ky::ProgramFileEntry> entries;
    Ky::parseProgramFile(bytes.data(), bytes.data() + bytes.size(), entries);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (Ky::ProgramFileEntry& entry : entries)
        names.push_back(std::move(entry.path));
    return names;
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
