#pragma once
// File-name helpers for names stored in project and model files ('/' separates; '\' is also
// accepted where a stored name is cut from its base directory).

#include <string>

// The directory part of a file name (everything before the last separator, with the root rules of a
// filesystem path); an empty name gives an empty result.
std::string parentPath(const std::string& name);

// path with the directory base removed from its front, with the separators that follow it. The
// base must match whole leading components of path: "database/a" against "data" stays unchanged.
// When base is empty, is not a leading directory of path, or nothing but separators follows it,
// path is returned unchanged.
std::string relativePath(const std::string& path, const std::string& base);

// path resolved against the directory base: an empty base gives path, an empty path gives base, a
// path with a root directory is returned unchanged, anything else is joined to base.
std::string absolutePath(const std::string& path, const std::string& base);

// path resolved against the process's current working directory.
std::string makeAbsolute(const std::string& path);
