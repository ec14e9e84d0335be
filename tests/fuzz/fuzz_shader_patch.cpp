// Parses arbitrary bytes as a patch file, twice into one patch (so that insertions append), and
// checks that every recorded text came from the input.

#include "gfx/shaders/shader_patch.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ky::ShaderPatch patch;
    try {
        patch.parse(text);
        patch.parse(text);
    } catch (const std::runtime_error&) {
        return 0; // a patch too large to record
    }
    for (const auto& [name, body] : patch.replacements) {
        if (name.empty() || body.empty() || text.find(name) == std::string::npos)
            __builtin_trap();
    }
    for (const auto& [name, body] : patch.insertions) {
        if (name.empty() || body.empty() || text.find(name) == std::string::npos)
            __builtin_trap();
    }
    if (!patch.name.empty() || patch.time != 0)
        __builtin_trap();
    return 0;
}
