#pragma once
// Ky::ShaderPatch: named texts read from patch files that fill the patch points of shader sources,
// so that one source file yields several variants of a shader.
//
// A patch file holds sections:
//     #insert "name"            #replace "name"
//     body lines                body lines
//     #endpatch                 #endpatch
// An insert section appends its body to the insertion text of the name; a replace section sets the
// replacement text of the name (a later one of the same name wins). Text outside sections is
// dropped; a section whose body is empty is not recorded. A section stays open after its end line,
// so a second end line records it again with its body running to that line. (See
// gfx/shaders/patch_syntax.h for the directive syntax.) Free of GL.

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Ky {

class ShaderPatch {
public:
    // The largest total of section bodies that one parse may record. A damaged file whose end
    // lines repeat without end would otherwise record its bodies over and over.
    static constexpr std::size_t maxRecordedBytes = std::size_t(64) << 20;

    using Texts = std::unordered_map<std::string, std::string>;

    ShaderPatch() = default;

    // Reads the file whole through fs (the process-wide file system when null) and adds its sections (after clearing name and time); the sections of
    // earlier loads stay. A null fileName does nothing. A file that cannot be read throws
    // std::runtime_error (the file name followed by ": failed to read") and leaves the patch
    // unchanged, as does a file whose sections exceed maxRecordedBytes (": patch too large").
    void load(const char* fileName, Kyen::FileSystem* fs);
    void load(const char* fileName, Kyen::FileSystem& fs) { load(fileName, &fs); }
    // As load, on text in memory. Throws std::runtime_error("patch too large") past
    // maxRecordedBytes, leaving the patch unchanged.
    void parse(const std::string& text);
    void parse(const char* text, std::size_t size);

    // True when both maps are empty (name and time do not count).
    bool empty() const { return insertions.empty() && replacements.empty(); }
    // Empties both maps, clears name and sets time to 0.
    void clear();

    // For a non-empty patch the file name (empty for null), ":" and name; else the file name alone.
    std::string cacheKey(const char* fileName) const;
    std::string cacheKey(const std::string& fileName) const;

    // The identity of the patch in cache keys, set by the owner after loading when the patched
    // shaders may be cached; empty after construction, load, parse and clear.
    std::string name;
    // The modification time of the patch, set by the owner together with name.
    std::int64_t time = 0;
    // Section name -> text.
    Texts insertions;
    Texts replacements;
};

} // namespace Ky
