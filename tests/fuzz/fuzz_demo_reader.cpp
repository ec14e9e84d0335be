// Reads arbitrary bytes as a serial stream. Input layout:
//   byte 0: bit 0 selects the text encoding, bit 1 object ids;
//   byte 1: the number of reads (1-32), then that many bytes, each choosing the kind of one read;
//   the rest: the stream itself.
// Every read is followed by check(); the first stream error ends the run, as it ends a load.

#include "base/demo_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

enum class Kind { Bool, U8, U16, I32, U32, I64, U64, F32, String, Ref, Register, Count };

int registeredObjects[3];

void readOne(Kyed::DemoReader& reader, Kind kind, std::string& text) {
    switch (kind) {
    case Kind::Bool: {
        bool v;
        reader.read(v);
        break;
    }
    case Kind::U8: {
        std::uint8_t v;
        reader.read(v);
        break;
    }
    case Kind::U16: {
        std::uint16_t v;
        reader.read(v);
        break;
    }
    case Kind::I32: {
        std::int32_t v;
        reader.read(v);
        break;
    }
    case Kind::U32: {
        std::uint32_t v;
        reader.read(v);
        break;
    }
    case Kind::I64: {
        std::int64_t v;
        reader.read(v);
        break;
    }
    case Kind::U64: {
        std::uint64_t v;
        reader.read(v);
        break;
    }
    case Kind::F32: {
        float v;
        reader.read(v);
        break;
    }
    case Kind::String:
        reader.readString(text);
        break;
    case Kind::Ref: {
        void* object = reader.readRef();
        if (object != nullptr && object != &registeredObjects[0] &&
            object != &registeredObjects[1] && object != &registeredObjects[2]) {
            __builtin_trap(); // a reference must resolve to a registered object or null
        }
        break;
    }
    case Kind::Register: {
        // Record readers register objects under ids taken from the stream.
        std::uint32_t id = 0;
        reader.read(id);
        reader.registerObject(id, &registeredObjects[id % 3]);
        break;
    }
    case Kind::Count:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::size_t readCount = std::min<std::size_t>(data[1] % 32 + 1, size - 2);
    const std::uint8_t* program = data + 2;
    const std::size_t streamStart = 2 + readCount;
    std::istringstream input(
        std::string(reinterpret_cast<const char*>(data) + streamStart, size - streamStart));

    Kyed::DemoReader reader(input, "base", 1);
    reader.setTextMode((mode & 1) != 0);
    reader.setObjectIds((mode & 2) != 0);
    reader.registerObject(1, &registeredObjects[1]);

    std::string text;
    for (std::size_t i = 0; i < readCount; ++i) {
        const auto kind = static_cast<Kind>(program[i] % static_cast<std::uint8_t>(Kind::Count));
        try {
            readOne(reader, kind, text);
            reader.check();
        } catch (const std::runtime_error&) {
            break;
        }
        // Strings grow only with bytes that arrived (plus one bounded step).
        if (text.capacity() > 2 * size + (256u << 10)) {
            __builtin_trap();
        }
    }
    return 0;
}
