#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

namespace Kyen {

// Read access to named files. Every loader reads its data through one of these, so a name may be a
// host path, an archive entry or a built-in file, depending on the implementation.
//
// A null or empty name opens nothing. No operation throws for a missing file.
class FileSystem {
public:
    virtual ~FileSystem();

    // A new stream positioned at the start of the file, or null when the file cannot be opened.
    // When sizeOut is not null and a stream is returned, the file's size in bytes is stored there.
    virtual std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) = 0;

    // A new output stream, or null when this file system cannot write that name.
    virtual std::unique_ptr<std::ostream> openWrite(const char* name) = 0;

    // A stamp of the file's last change; 0 when the file is absent. Only equality matters: callers
    // use it to tell whether a file exists or changed since they built something from it.
    virtual std::int64_t modifiedTime(const char* name) = 0;

    // A hint that the file will be read soon. Does nothing unless an implementation caches.
    virtual void prefetch(const char* name);
};

// Several file systems searched as one: the last element is the top, and a member pushed later
// hides files of the same name in the members below it. Null members are skipped. Copying a stack
// copies the vector, so the copy shares the members.
//
// Reading from several threads is safe as long as nobody changes the vector meanwhile.
class FileSystemStack : public FileSystem, public std::vector<std::shared_ptr<FileSystem>> {
public:
    // The first stream a member returns, asked from the top down.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;
    // The first stream a member returns, asked from the top down.
    std::unique_ptr<std::ostream> openWrite(const char* name) override;
    // The first stamp greater than 0, asked from the top down; 0 when no member has the file.
    std::int64_t modifiedTime(const char* name) override;
    // Passed to every member, from the top down.
    void prefetch(const char* name) override;
};

// True when name is null or empty: such a name opens nothing in any file system.
inline bool isEmptyName(const char* name) {
    return name == nullptr || name[0] == '\0';
}

} // namespace Kyen

// The whole file, or null when it is absent or could not be read to its end (a stream that ends
// before the size the file system reported gives null, never a partly filled buffer). An existing
// empty file gives an empty vector.
std::unique_ptr<std::vector<char>> readFile(const char* name, Kyen::FileSystem& fs);
