#pragma once
// Test support for the loaders that read files by name (shaders, programs, dependency scans): files
// held in memory by exact name, each with a modification time, and a record of every name the
// loaders asked to open.

#include "base/file_system.h"

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace KyTest {

class MemoryFileSystem : public Kyen::FileSystem {
public:
    void write(const std::string& name, std::string text, std::int64_t time = 1) {
        files_[name] = File{std::move(text), time};
    }
    void touch(const std::string& name, std::int64_t time) { files_.at(name).time = time; }
    bool holds(const std::string& name) const { return files_.count(name) != 0; }

    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        opened.push_back(name);
        const auto file = files_.find(name);
        if (file == files_.end())
            return nullptr;
        if (sizeOut)
            *sizeOut = file->second.text.size();
        return std::make_unique<std::istringstream>(file->second.text);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override {
        const auto file = files_.find(name);
        return file == files_.end() ? 0 : file->second.time;
    }

    // Every name given to openRead, in order.
    std::vector<std::string> opened;

private:
    struct File {
        std::string text;
        std::int64_t time;
    };
    std::map<std::string, File> files_;
};

} // namespace KyTest
