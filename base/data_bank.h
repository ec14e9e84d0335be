#pragma once

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

namespace Kyed::Effect {

// The built-in files of the program (shader sources, program descriptions, make files and patches)
// plus one text of preprocessor definitions supplied by its creator: every name that ends in
// "DEFINES" opens that text, every other name is looked up in the archive built into the program.
//
// A data bank is cheap and usually lives on the stack for one load. It does not own the definition
// text, which must outlive the bank and every stream opened over it. The built-in archive is shared
// by all banks, created on first use (once, even when threads race) and kept to process exit, as
// is every built-in file once decoded.
//
// A bank may be given other files in place of the built-in ones (stand-in shader sources for
// tests, for example); the definition text is served the same way.
class DataBank : public Kyen::FileSystem {
public:
    // defines: the definition text (null: an empty text). length: its length in bytes; below 1 it
    // is not known yet and is taken from the NUL-terminated text when first needed. files: where
    // every other name is read, not owned; null: the built-in archive.
    DataBank(const char* defines, long length, Kyen::FileSystem* files = nullptr);

    // A name whose last seven characters are "DEFINES" gives a stream over the definition text;
    // any other name the file of that name, or null; "." and ".." segments are resolved first, so
    // that files in one directory can name files in another ("make/../sb/phong-v.glsl"). Creating the built-in archive throws the
    // archive's errors if the built-in array is damaged.
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override;

    // Always null.
    std::unique_ptr<std::ostream> openWrite(const char* name) override;

    // Always 0: nothing in a data bank carries a time.
    std::int64_t modifiedTime(const char* name) override;

    // Does nothing.
    void prefetch(const char* name) override;

private:
    // Opens a name without "." or ".." segments from the given files or the built-in ones.
    std::unique_ptr<std::istream> openNormal(const char* name, std::size_t* sizeOut);

    const char* defines_;
    long length_;
    Kyen::FileSystem* files_;
};

} // namespace Kyed::Effect
