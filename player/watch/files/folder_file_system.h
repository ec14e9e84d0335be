#pragma once
// A folder of the host as a file system: a name is a path below the folder ("shaders/sky-f.glsl"
// opens DIR/shaders/sky-f.glsl). Only names that stay inside it are served: an absolute name, one
// with a ".." segment or a backslash opens nothing here (the members below in the stack still
// answer it). It remembers every name asked for (opened, or its time asked), found or not: the
// files the production reads and those it would read if they were there. Any thread may use it.

#include "base/direct_file_system.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace KyWatch {

class FolderFileSystem : public Kyen::FileSystem {
public:
    explicit FolderFileSystem(std::string folder);

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;
    // Never writes: the folder is the maker's.
    std::unique_ptr<std::ostream> openWrite(const char* name) override;
    std::int64_t modifiedTime(const char* name) override;

    const std::string& folder() const { return folder_; }

    // The host path of name below the folder, or "" when name is not one the folder serves.
    std::string hostPath(const char* name) const;

    // Whether the file at relative (below the folder, '/'-separated) was asked for; relative
    // ending in '/' asks whether any file below that folder was.
    bool wasAskedFor(const std::string& relative) const;
    // The names asked for that relative covers: itself, every name below it when it ends in '/',
    // every name for "." (the whole folder).
    std::vector<std::string> askedFor(const std::string& relative) const;

private:
    void remember(const char* name);

    std::string folder_;
    mutable std::mutex mutex_;
    std::set<std::string> asked_; // the names asked for, without "." segments or doubled '/'

    Kyen::DirectFileSystem host_;
};

// Whether name (relative, '/'-separated) stays inside a folder: not empty, not absolute, without a
// ".." segment or a backslash.
bool staysInside(const std::string& name);

} // namespace KyWatch
