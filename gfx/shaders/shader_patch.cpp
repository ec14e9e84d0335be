/*
 * Reads patch text into the two maps that shader assembly consults. parse first has findSections
 * locate and measure the sections as offsets, and only then copies their bodies, so an oversized
 * text throws before the patch changes. load adds file reading and puts the file name into the
 * errors. The maps build up over several loads, while name and time must be set again after each
 * one.
 */
#include "gfx/shaders/shader_patch.h"

#include "base/text.h"
#include "gfx/shaders/patch_syntax.h"
#include "gfx/shaders/source_file.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Ky {

namespace {

using PatchSyntax::DirectiveKind;

struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Section {
    bool replace = false;
    TextRange name;
    TextRange body;
};

// A type of its own lets load catch just this failure and add the file name; callers of parse see
// the plain message.
class PatchTooLarge : public std::runtime_error {
public:
    PatchTooLarge() : std::runtime_error("patch too large") {}
};

// The sections of a patch file in the order of their end lines.
std::vector<Section> findSections(const char* text, std::size_t size) {
    std::vector<Section> sections;
    std::uint64_t recordedBytes = 0;
    bool pending = false;
    Section section;
    for (std::size_t begin = 0; begin < size;) {
        const std::size_t end = PatchSyntax::chunkEnd(text, size, begin);
        const PatchSyntax::Directive directive = PatchSyntax::matchDirective(text, begin, end);
        switch (directive.kind) {
        case DirectiveKind::Insert:
        case DirectiveKind::Replace:
            // A new header replaces a section still waiting for its end line, and that earlier
            // section is lost unless an end line had already recorded it.
            pending = true;
            section.replace = directive.kind == DirectiveKind::Replace;
            section.name = {directive.nameBegin, directive.nameEnd};
            section.body = {end, end};
            break;
        case DirectiveKind::EndPatch:
            // With a body starting at 20 and end lines at 30 and 45, both 20 to 30 and 20 to 45
            // are recorded, counting 10 + 25 = 35 bytes towards the limit.
            if (pending && directive.hash > section.body.begin) {
                section.body.end = directive.hash;
                recordedBytes += section.body.end - section.body.begin;
                if (recordedBytes > ShaderPatch::maxRecordedBytes)
                    throw PatchTooLarge();
                sections.push_back(section);
            }
            break;
        default:
            break; // not interpreted in a patch file
        }
        begin = end;
    }
    return sections;
}

} // namespace

void ShaderPatch::load(const char* fileName, Kyen::FileSystem* fs) {
    if (!fileName)
        return;
    const auto bytes = readSourceFile(fileName, fs);
    if (!bytes)
        throw std::runtime_error(printableName(fileName) + ": failed to read");
    try {
        parse(bytes->data(), bytes->size());
    } catch (const PatchTooLarge&) {
        throw std::runtime_error(printableName(fileName) + ": patch too large");
    }
}

void ShaderPatch::parse(const std::string& text) {
    parse(text.data(), text.size());
}

void ShaderPatch::parse(const char* text, std::size_t size) {
    const std::vector<Section> sections = findSections(text, size);
    // The old identity no longer describes the contents; until the owner names the patch again,
    // loadPatched compiles without caching.
    name.clear();
    time = 0;
    for (const Section& section : sections) {
        std::string key(text + section.name.begin, text + section.name.end);
        const char* body = text + section.body.begin;
        const std::size_t length = section.body.end - section.body.begin;
        if (section.replace) {
            replacements[std::move(key)].assign(body, length);
        } else {
            // Bodies "A" and "B" under one name give "AB", also when they come from separate
            // loads.
            insertions[std::move(key)].append(body, length);
        }
    }
}

void ShaderPatch::clear() {
    insertions.clear();
    replacements.clear();
    name.clear();
    time = 0;
}

// File "a.glsl" with patch name "fog" gives "a.glsl:fog", which keeps the variant apart from the
// unpatched shader under "a.glsl".
std::string ShaderPatch::cacheKey(const char* fileName) const {
    std::string key = fileName ? fileName : "";
    if (!empty()) {
        key += ':';
        key += name;
    }
    return key;
}

std::string ShaderPatch::cacheKey(const std::string& fileName) const {
    return cacheKey(fileName.c_str());
}

} // namespace Ky
