// Assembles arbitrary bytes as shader sources with a patch. The input is split at every 0xFF byte
// into a patch file and the contents of the source files below, in order, so that the files can
// include each other (also through "sub/", "./" and "../") and hold patch points that the patch
// fills. Assembly and the newest-time scan must end with pieces or a std::runtime_error.

#include "gfx/shaders/shader_patch.h"
#include "gfx/shaders/shader_source.h"
#include "tests/support/memory_file_system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

const std::array<const char*, 4> fileNames = {"a.glsl", "b.glsl", "sub/c.glsl", "sub/d.glsl"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    const auto nextPart = [&] {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF)
            ++end;
        std::string part(text + start, end - start);
        start = end < size ? end + 1 : end;
        return part;
    };
    Ky::ShaderPatch patch;
    try {
        patch.parse(nextPart());
    } catch (const std::runtime_error&) {
        return 0;
    }
    KyTest::MemoryFileSystem fs;
    for (const char* name : fileNames) {
        // A file's size is its modification time, so that the files differ in age.
        std::string contents = nextPart();
        const auto time = std::int64_t(contents.size());
        fs.write(name, std::move(contents), time);
    }

    const Ky::ShaderPatch* const patches[] = {nullptr, &patch};
    for (const Ky::ShaderPatch* applied : patches) {
        Ky::SourcePieces pieces;
        try {
            Ky::assembleShaderSource("a.glsl", &fs, pieces, applied);
        } catch (const std::runtime_error&) {
            continue;
        }
        for (const std::string& piece : pieces) {
            if (piece.empty())
                __builtin_trap();
        }
    }
    try {
        Ky::newestSourceTime("a.glsl", &fs);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
