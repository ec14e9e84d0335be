#pragma once
// The bytes of the project file in the watched folder, read again whenever the file changes: a
// file the project names is one the production reads, even before a later scene has read it (a
// play started with "--from" reads only what its part shows). Names are looked for as they are
// stored, relative to the folder. Main thread only.

#include <cstdint>
#include <string>

namespace KyWatch {

class FolderFileSystem;

class ProjectText {
public:
    // The project file file below folder's folder.
    ProjectText(const FolderFileSystem& folder, std::string file);

    // Whether the project file, as it is now, holds relative (a file's name below the folder, or
    // a folder's with '/' at its end).
    bool names(const std::string& relative);

private:
    const FolderFileSystem& folder_;
    std::string file_;
    std::string bytes_;
    // The file's modification time (ns) and size when bytes_ were read.
    std::int64_t time_ = -1;
    std::int64_t size_ = -1;
};

} // namespace KyWatch
