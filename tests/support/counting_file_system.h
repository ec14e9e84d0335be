#pragma once
// Test support: the host's files, counting the files opened (from any thread).

#include "base/direct_file_system.h"

#include <atomic>
#include <cstddef>
#include <istream>
#include <memory>

namespace KyTest {

class CountingFileSystem : public Kyen::DirectFileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* size) override {
        ++opened;
        return DirectFileSystem::openRead(name, size);
    }

    std::atomic<int> opened{0};
};

} // namespace KyTest
