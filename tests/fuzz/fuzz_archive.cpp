// Reads arbitrary bytes as a KYAR archive in memory: construction either throws a runtime_error or
// gives an archive whose every entry can be read without a crash, a hang or an allocation beyond
// what the input could hold.

#include "base/archive.h"
#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Kyar::Archive archive(reinterpret_cast<const char*>(data), size);
        for (const std::string& name : archive.listNames()) {
            auto contents = readFile(name.c_str(), archive);
            // An entry is at most what zlib could inflate from the whole input.
            if (contents && contents->size() > size * 1032 + 1024) {
                __builtin_trap();
            }
            // Stored entries can be repositioned; a seek must stay harmless for every entry.
            if (auto stream = archive.openRead(name.c_str(), nullptr)) {
                stream->seekg(static_cast<std::streamoff>(size / 2));
                char byte;
                stream->read(&byte, 1);
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
