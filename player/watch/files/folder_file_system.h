#pragma once
// A folder of the host as a file system: a name is a path below the folder ("shaders/sky-f.glsl"
// opens DIR/shaders/sky-f.glsl). Only names that stay inside it are served: an absolute name, one
// with a ".." segment or a backslash opens nothing here (the members below in the stack still
// answer it). Stateless beyond the folder's path, so any thread may use it.

#include "base/direct_file_system.h"

#include <string>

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

private:
    std::string folder_;
    Kyen::DirectFileSystem host_;
};

// Whether name (relative, '/'-separated) stays inside a folder: not empty, not absolute, without a
// ".." segment or a backslash.
bool staysInside(const std::string& name);

} // namespace KyWatch
