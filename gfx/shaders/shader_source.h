#pragma once
// Assembling a shader source file into the pieces handed to the driver: include directives are
// replaced by the files they name and patch points are filled from a Ky::ShaderPatch. Free of GL.
//
// Patch points in a source file (see gfx/shaders/patch_syntax.h for the directive syntax):
//     #insert "name"         an insertion point: the line (and the empty lines after it) is
//                            replaced by the patch's insertion text of that name, or by nothing;
//     #replace "name"        a replacement block: without the name in the patch its default text
//     default text           stays; with it, the header text, the patch's replacement text and
//     #header                the footer text take its place. Header and footer are optional and
//     header text            come in either order. A block with an empty default text or without
//     #footer                an end line is no patch point: its lines stay in the source.
//     footer text
//     #endpatch
// Include directives (base/include_directive.h) name files relative to the directory of the file
// that holds them (plain concatenation), also inside patch texts and inside comments.
//
// Damaged sources end with std::runtime_error naming the file: a file that includes itself,
// directly or through others (": include cycle"), includes nested deeper than maxIncludeDepth
// (": includes nested too deeply"), more than maxIncludedFiles file reads for one source
// (": too many includes") or more than maxSourceBytes of assembled text (": source too large").

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ky {

class ShaderPatch;

// The assembled source: text pieces in order, none of them empty.
using SourcePieces = std::vector<std::string>;

constexpr std::size_t maxIncludeDepth = 64;
constexpr std::size_t maxIncludedFiles = 4096;
constexpr std::size_t maxSourceBytes = std::size_t(64) << 20;

// Appends the pieces of the file to out, with its includes and patch points resolved (patch may be
// null). A null fileName adds nothing. fs null: the process-wide file system. A file that cannot
// be read throws std::runtime_error with its name as resolved followed by ": failed to read".
void assembleShaderSource(const char* fileName, Kyen::FileSystem* fs, SourcePieces& out,
                          const ShaderPatch* patch);

// The newest modification time (fs's modifiedTime, compared as signed values) of the file and of
// every file that it includes, at any depth; patch points are not interpreted, so an include in
// any part of a file counts. A null fileName gives 0; unreadable files throw as in assembly.
std::int64_t newestSourceTime(const char* fileName, Kyen::FileSystem* fs);

} // namespace Ky
