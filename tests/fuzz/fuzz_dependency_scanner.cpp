// Scans arbitrary bytes as shader sources and program descriptions. The input is split at every
// 0xFF byte into the contents of the files below, in order, so that the files can include and
// name each other (also through "sub/", "./" and "../"). Names are looked up exactly.

#include "base/dependency_scanner.h"
#include "tests/support/memory_file_system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

const std::array<const char*, 5> kFileNames = {"a.glsl", "b.glsl", "sub/c.glsl", "p.mf",
                                               "sub/q.mf"};

// Every recorded name is one of the files, so nothing missing was added and no file got a
// second name.
void checkNames(const std::set<std::string>& names, const KyTest::MemoryFileSystem& fs) {
    for (const std::string& name : names) {
        if (!fs.holds(name)) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KyTest::MemoryFileSystem fs;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (const char* name : kFileNames) {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF) {
            ++end;
        }
        fs.write(name, std::string(text + start, end - start));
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
