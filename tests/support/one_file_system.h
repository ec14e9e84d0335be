#pragma once
// Test support: one file held in memory under any name. Reading gives the bytes set last; writing
// replaces what `written` holds. For loading and saving a project without the host's files.

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace KyTest {

class OneFileSystem : public Kyen::FileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char*, std::size_t* sizeOut) override {
        if (sizeOut != nullptr)
            *sizeOut = bytes.size();
        return std::make_unique<std::istringstream>(bytes);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override {
        written.str(std::string());
        written.clear();
        return std::make_unique<std::ostream>(written.rdbuf());
    }
    std::int64_t modifiedTime(const char*) override { return 1; }

    std::string bytes;
    std::ostringstream written;
};

} // namespace KyTest
