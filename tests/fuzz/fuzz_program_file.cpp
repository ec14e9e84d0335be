// Parses arbitrary bytes as a program file and checks what the parser reports: every entry is a
// vertex or fragment stage whose path holds no double quote, and a text that parses keeps parsing
// to the same entries when whitespace is appended.

#include "base/program_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<Ky::ProgramFileEntry> entries;
    const bool ok = Ky::parseProgramFile(text, text + size, entries);
    for (const Ky::ProgramFileEntry& entry : entries) {
        if (entry.type != Ky::programFileVertexStage && entry.type != Ky::programFileFragmentStage)
            __builtin_trap();
        if (entry.path.find('"') != std::string::npos || entry.path.size() > size)
            __builtin_trap();
    }
    if (ok) {
        std::string padded(text, size);
        padded += " \n\t";
        std::vector<Ky::ProgramFileEntry> again;
        if (!Ky::parseProgramFile(padded.data(), padded.data() + padded.size(), again) ||
            again.size() != entries.size())
            __builtin_trap();
    }
    return 0;
}
