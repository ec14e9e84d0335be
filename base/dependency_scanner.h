#pragma once
// Lists the files a shader source or a program description depends on, for nodes that report the
// files they read.

#include "base/file_system.h"

#include <set>
#include <string>

// Adds path and, recursively, every source it includes through "#include <name>" or
// "#include "name"" directives (names relative to the including file's directory) to names.
// A file that cannot be read is not added and its includes are not followed. Each file is scanned
// once, and includes nested deeper than a fixed limit are not followed, so include cycles end.
// Names are recorded in lexically normal form ("dir/./a.glsl" is recorded as "dir/a.glsl").
void scanSourceDependencies(std::set<std::string>& names, const std::string& path,
                            Kyen::FileSystem& fs);

// Adds the program description path to names and scans every shader source it names (entries
// "v "name"" or "f "name"", either case, and '#' comments) like scanSourceDependencies. When the
// description holds text that is neither, the entries before that text are still scanned.
void scanProgramDependencies(std::set<std::string>& names, const std::string& path,
                             Kyen::FileSystem& fs);
