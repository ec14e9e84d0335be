// Scans arbitrary bytes as shader sources and program descriptions. The input is split at every
// 0xFF byte into the contents of the files below, in order, so that the files can include and
// name each other (also through "sub/", "./" and "../"). Names are looked up exactly.

#include "base/dependency_scanner.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::array<const char*, 5> kFileNames = {"a.glsl", "b.glsl", "sub/c.glsl", "p.mf",
                                               "sub/q.mf"};

class MemoryFileSystem : public Kyen::FileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        auto file = files.find(name);
        if (file == files.end()) {
            return nullptr;
        }
        if (sizeOut) {
            *sizeOut = file->second.size();
        }
        return std::make_unique<std::istringstream>(file->second);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override { return files.count(name) ? 1 : 0; }

    std::map<std::string, std::string> files;
};

// Every recorded name is one of the files, so nothing missing was added and no file got a
// second name.
void checkNames(const std::set<std::string>& names, const MemoryFileSystem& fs) {
    for (const std::string& name : names) {
        if (fs.files.count(name) == 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem fs;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (const char* name : kFileNames) {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF) {
            ++end;
        }
        fs.files[name] = std::string(text + start, end - start);
        if (end >= size) {
            break;
        }
        start = end + 1;
    }

    const auto scan = [&](auto function, const char* path) {
        std::set<std::string> names;
        function(names, path, fs);
        checkNames(names, fs);
    };
    scan(scanSourceDependencies, "a.glsl");
    scan(scanSourceDependencies, "sub/./c.glsl");
    scan(scanProgramDependencies, "p.mf");
    scan(scanProgramDependencies, "sub/q.mf");
    return 0;
}
