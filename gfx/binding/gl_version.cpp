/*
 * Prints version numbers and reads them from driver texts with stream input, after turning the
 * dots into blanks. Fields that cannot be read keep their initial 0.
 */
#include "gfx/binding/gl_version.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

namespace Ky {

std::ostream& operator<<(std::ostream& out, const GlVersionNumber& version) {
    out << version.major << '.' << version.minor;
    if (version.release != 0)
        out << '.' << version.release;
    return out;
}

GlVersionNumber parseGlVersion(const char* text, unsigned fields) {
    GlVersionNumber version;
    if (!text)
        return version;
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '.', ' ');
    std::istringstream in(spaced);
    std::uint32_t* const targets[] = {&version.major, &version.minor, &version.release};
    for (unsigned i = 0; i < std::min(fields, 3u); ++i) {
        std::uint32_t value = 0;
        // A sign is not a number here: formatted input would read "-1" as a huge unsigned value.
        in >> std::ws;
        const int next = in.peek();
        // A number too large for 32 bits also fails here, and since the read goes to a local
        // first, the field stays 0 instead of taking the clamped maximum.
        if (next == '-' || next == '+' || !(in >> value))
            break;
        *targets[i] = value;
    }
    return version;
}

} // namespace Ky
