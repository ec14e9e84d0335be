// Reads arbitrary bytes as a driver's WGL extension string. The first byte chooses which entry
// points resolved; the rest, up to the first NUL, is the string. An extension counts only when it
// is listed by its whole name and its entry points resolved, and a reading does not depend on
// repeated names.

#include "win32/wgl_extensions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    const WglEntryPoints resolved{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                                  (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0,
                                  (bits & 64) != 0};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string extensions = text.substr(0, text.find('\0'));

    WglExtensionTable table;
    readWglExtensions(extensions.c_str(), resolved, table);
    WglExtensionTable twice;
    readWglExtensions((extensions + " " + extensions).c_str(), resolved, twice);
    if (!(table == twice))
        __builtin_trap();
    for (std::size_t i = 0; i < wglExtensionCount; ++i) {
        if (table[i] && extensions.find(wglExtensionName(i)) == std::string::npos)
            __builtin_trap();
    }
    const WglCapabilities capabilities = WglCapabilities::of(table);
    if (capabilities.pixelFormat &&
        !(resolved.choosePixelFormat && resolved.getPixelFormatAttribiv))
        __builtin_trap();
    return 0;
}
