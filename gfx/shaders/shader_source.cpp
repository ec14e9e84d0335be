/*
 * Expands a shader file into a list of text pieces and finds the newest modification time among a
 * file and its includes. Assembler cuts each file at its patch points, fills them from the patch
 * or the defaults, and calls itself for include directives, appending to one output list in
 * reading order. TimeScanner follows the includes in the raw file texts without applying a patch.
 * Both use an IncludeChain, whose enter and leave calls must pair up around each file.
 */
#include "gfx/shaders/shader_source.h"

#include "base/include_directive.h"
#include "base/text.h"
#include "gfx/shaders/patch_syntax.h"
#include "gfx/shaders/shader_patch.h"
#include "gfx/shaders/source_file.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_set>

namespace Ky {

namespace {

using PatchSyntax::DirectiveKind;

struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool empty() const { return end <= begin; }
};

// Offsets into the file text, so a point is usable only while that text is held. The whole region
// is cut from the output. For a block starting at 0 with default text from 15, a header line at 40
// to 49 and an end line at 60 to 70, defaultText is 15 to 40, header 49 to 60 and the region 0 to
// 70.
struct PatchPoint {
    bool replace = false;
    std::size_t regionBegin = 0; // the "#" of the first line
    std::size_t regionEnd = 0;   // the start of the chunk after the last line
    Range name;
    Range defaultText;
    Range header;
    Range footer;
    bool hasHeader = false;
    bool hasFooter = false;
};

// The patch points of a source text in order. Regions never overlap: a replacement block is
// recorded at its end line and a later end line without a new header records nothing.
std::vector<PatchPoint> findPatchPoints(const char* text, std::size_t size) {
    std::vector<PatchPoint> points;
    bool pending = false;
    PatchPoint point;
    // It points into the reused local point, never into points, whose elements may move as the
    // vector grows.
    Range* open = nullptr; // the range that the next directive line closes
    for (std::size_t begin = 0; begin < size;) {
        const std::size_t end = PatchSyntax::chunkEnd(text, size, begin);
        const PatchSyntax::Directive directive = PatchSyntax::matchDirective(text, begin, end);
        const auto closeOpenRange = [&] {
            if (open)
                open->end = directive.hash;
            open = nullptr;
        };
        switch (directive.kind) {
        case DirectiveKind::Insert:
        case DirectiveKind::Replace:
            // Starting afresh abandons a replacement block that has no end line yet; its lines
            // then stay in the output as ordinary text.
            point = PatchPoint();
            point.replace = directive.kind == DirectiveKind::Replace;
            point.regionBegin = directive.hash;
            point.regionEnd = end;
            point.name = {directive.nameBegin, directive.nameEnd};
            point.defaultText = {end, end};
            if (point.replace) {
                pending = true;
                open = &point.defaultText;
            } else {
                // An insertion point is complete on its own line, so it is recorded at once and
                // needs no end line.
                points.push_back(point);
                pending = false;
                open = nullptr;
            }
            break;
        case DirectiveKind::Header:
        case DirectiveKind::Footer:
            if (pending) {
                closeOpenRange();
                const bool header = directive.kind == DirectiveKind::Header;
                (header ? point.hasHeader : point.hasFooter) = true;
                open = header ? &point.header : &point.footer;
                *open = {end, end};
            }
            break;
        case DirectiveKind::EndPatch:
            if (pending) {
                closeOpenRange();
                point.regionEnd = end;
                // A block without a name or default text is not recorded, so its lines, directives
                // included, pass through as ordinary text.
                if (!point.name.empty() && !point.defaultText.empty())
                    points.push_back(point);
                pending = false;
            }
            break;
        case DirectiveKind::None:
            break;
        }
        begin = end;
    }
    return points;
}

// The name by which include cycles are recognised: "a/./b" and "a/c/../b" are one file.
std::string normalName(const std::string& name) {
    // The comparison works on the spelling alone and does not touch the file system, so links are
    // not resolved.
    return std::filesystem::path(name).lexically_normal().generic_string();
}

// The chain of files being read, from the file asked for to the current include, with the checks
// that end cycles and runaway nesting.
class IncludeChain {
public:
    void enter(const std::string& name) {
        if (chain_.size() >= maxIncludeDepth)
            throw std::runtime_error(printableName(name) + ": includes nested too deeply");
        std::string normal = normalName(name);
        if (std::find(chain_.begin(), chain_.end(), normal) != chain_.end())
            throw std::runtime_error(printableName(name) + ": include cycle");
        // leave does not lower this count, so it limits the total work and not just the depth. If
        // a includes b twice and b includes c twice, assembling a enters 1 + 2 + 4 = 7 files.
        if (++filesRead_ > maxIncludedFiles)
            throw std::runtime_error(printableName(name) + ": too many includes");
        chain_.push_back(std::move(normal));
    }
    void leave() { chain_.pop_back(); }

private:
    std::vector<std::string> chain_;
    std::size_t filesRead_ = 0;
};

std::unique_ptr<std::vector<char>> readOrThrow(const std::string& name, Kyen::FileSystem* fs) {
    auto bytes = readSourceFile(name, fs);
    if (!bytes)
        throw std::runtime_error(printableName(name) + ": failed to read");
    return bytes;
}

// Serves one assembly: assembleFile and addExpanded call each other, sharing the chain and the
// byte total. An exception leaves the chain unwound only by destroying the object, and pieces
// already added stay in the output.
class Assembler {
public:
    Assembler(const char* rootName, Kyen::FileSystem* fs, const ShaderPatch* patch,
              SourcePieces& out)
        : rootName_(rootName), fs_(fs), patch_(patch), out_(out) {}

    void assembleFile(const std::string& name) {
        chain_.enter(name);
        const auto bytes = readOrThrow(name, fs_);
        const char* text = bytes->data();
        const std::size_t size = bytes->size();
        const std::string dir = sourceDirectory(name.c_str());

        std::size_t cursor = 0;
        // The cursor marks the end of what has been handled. In a text of 200 bytes with one
        // region from 50 to 90, this emits 0 to 50, then the chosen text, and after the loop 90 to
        // 200.
        for (const PatchPoint& point : findPatchPoints(text, size)) {
            addExpanded(text, cursor, point.regionBegin, dir);
            // Header and footer surround only a text found in the patch. Without one, a
            // replacement block gives its bare default text and an insertion line disappears.
            if (const std::string* found = patchText(text, point)) {
                if (point.hasHeader)
                    addExpanded(text, point.header.begin, point.header.end, dir);
                // Includes inside a patch text are resolved against the directory of the source
                // file being patched, not that of the patch file.
                addExpanded(found->data(), 0, found->size(), dir);
                if (point.hasFooter)
                    addExpanded(text, point.footer.begin, point.footer.end, dir);
            } else if (point.replace) {
                addExpanded(text, point.defaultText.begin, point.defaultText.end, dir);
            }
            cursor = point.regionEnd;
        }
        addExpanded(text, cursor, size, dir);
        chain_.leave();
    }

private:
    // The result points into the patch's map, so the patch must not change during assembly. A null
    // patch selects the defaults everywhere.
    const std::string* patchText(const char* text, const PatchPoint& point) const {
        if (!patch_)
            return nullptr;
        const ShaderPatch::Texts& texts = point.replace ? patch_->replacements : patch_->insertions;
        const auto found = texts.find(std::string(text + point.name.begin, text + point.name.end));
        return found == texts.end() ? nullptr : &found->second;
    }

    // text[begin, end) as pieces, each include directive replaced by the file it names.
    void addExpanded(const char* text, std::size_t begin, std::size_t end, const std::string& dir) {
        const char* part = text + begin;
        const std::size_t size = end - begin;
        std::size_t pos = 0;
        IncludeDirective directive;
        // A directive that is not closed ends the search, and it goes out unexpanded with the rest
        // of the range. For a directive at 12 to 30 in a range of 50 bytes, the output is 0 to 12,
        // the named file, then 30 to 50.
        while (findIncludeDirective(part, size, pos, directive) && directive.closed) {
            addPiece(part + pos, directive.begin - pos);
            assembleFile(dir + std::string(part + directive.nameBegin,
                                           directive.nameEnd - directive.nameBegin));
            pos = directive.end;
        }
        addPiece(part + pos, size - pos);
    }

    void addPiece(const char* bytes, std::size_t length) {
        // Dropping empty pieces lets an empty source yield an empty list, which compileLoaded
        // turns into a null shader.
        if (length == 0)
            return;
        totalBytes_ += length;
        // The total covers the text of all files and patches together and is checked before the
        // piece is copied.
        if (totalBytes_ > maxSourceBytes)
            throw std::runtime_error(printableName(rootName_) + ": source too large");
        out_.emplace_back(bytes, length);
    }

    std::string rootName_;
    Kyen::FileSystem* fs_;
    const ShaderPatch* patch_;
    SourcePieces& out_;
    IncludeChain chain_;
    std::size_t totalBytes_ = 0;
};

class TimeScanner {
public:
    explicit TimeScanner(Kyen::FileSystem* fs) : fs_(fs) {}

    std::int64_t scan(const std::string& name) {
        // Entering comes before the scanned_ check so that a file including itself is reported as
        // a cycle instead of being skipped as already seen.
        chain_.enter(name);
        // A file already scanned has already counted, with everything it includes.
        if (!scanned_.insert(name).second) {
            chain_.leave();
            // The lowest value never wins in the caller's std::max, so a repeated file leaves the
            // result alone.
            return std::numeric_limits<std::int64_t>::min();
        }
        std::int64_t time = sourceFileTime(name, fs_);
        // The names are copied out so that deep nesting keeps only short strings in memory, not
        // every file's text.
        std::vector<std::string> included;
        {
            const auto bytes = readOrThrow(name, fs_);
            IncludeDirective directive;
            std::size_t pos = 0;
            while (findIncludeDirective(bytes->data(), bytes->size(), pos, directive) &&
                   directive.closed) {
                included.emplace_back(bytes->data() + directive.nameBegin,
                                      directive.nameEnd - directive.nameBegin);
                pos = directive.end;
            }
        } // the text is released before the includes are read
        const std::string dir = sourceDirectory(name.c_str());
        for (const std::string& include : included)
            time = std::max(time, scan(dir + include));
        chain_.leave();
        return time;
    }

private:
    Kyen::FileSystem* fs_;
    IncludeChain chain_;
    std::unordered_set<std::string> scanned_;
};

} // namespace

void assembleShaderSource(const char* fileName, Kyen::FileSystem* fs, SourcePieces& out,
                          const ShaderPatch* patch) {
    if (!fileName)
        return;
    Assembler(fileName, fs, patch, out).assembleFile(fileName);
}

// A root file of time 100 with includes of times 250 and 180 gives 250. An include that cannot be
// read throws, just as it does in assembly.
std::int64_t newestSourceTime(const char* fileName, Kyen::FileSystem* fs) {
    if (!fileName)
        return 0;
    return TimeScanner(fs).scan(fileName);
}

} // namespace Ky
