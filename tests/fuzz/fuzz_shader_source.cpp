// Assembles arbitrary bytes as shader sources with a patch. The input is split at every 0xFF byte
// into a patch file and the contents of the source files below, in order, so that the files can
// include each other (also through "sub/", "./" and "../") and hold patch points that the patch
// fills. Assembly and the newest-time scan must end with pieces or a std::runtime_error.

#include "gfx/shader_patch.h"
#include "gfx/shader_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const std::array<const char*, 4> fileNames = {"a.glsl", "b.glsl", "sub/c.glsl", "sub/d.glsl"};

class MemoryFileSystem : public Kyen::FileSystem {
public:
    std::unique_ptr<std::istream> openRead(const char* name, std::size_t* sizeOut) override {
        const auto file = files.find(name);
        if (file == files.end())
            return nullptr;
        if (sizeOut)
            *sizeOut = file->second.size();
        return std::make_unique<std::istringstream>(file->second);
    }
    std::unique_ptr<std::ostream> openWrite(const char*) override { return nullptr; }
    std::int64_t modifiedTime(const char* name) override {
        const auto file = files.find(name);
        return file == files.end() ? 0 : std::int64_t(file->second.size());
    }

    std::map<std::string, std::string> files;
};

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
    MemoryFileSystem fs;
    for (const char* name : fileNames)
        fs.files[name] = nextPart();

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
