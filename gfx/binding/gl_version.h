#pragma once
// An OpenGL or GLSL version number and the reading of one from the driver's version text.

#include <cstdint>
#include <iosfwd>

namespace Ky {

// Major, minor and release; versions compare lexicographically as unsigned numbers. A requirement
// of OpenGL x.y.z is met when the context's version is not less than x.y.z.
struct GlVersionNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t release = 0;

    constexpr bool atLeast(std::uint32_t wantMajor, std::uint32_t wantMinor,
                           std::uint32_t wantRelease = 0) const {
        if (major != wantMajor)
            return major > wantMajor;
        if (minor != wantMinor)
            return minor > wantMinor;
        return release >= wantRelease;
    }
};

constexpr bool operator<(const GlVersionNumber& a, const GlVersionNumber& b) {
    return !a.atLeast(b.major, b.minor, b.release);
}
constexpr bool operator>(const GlVersionNumber& a, const GlVersionNumber& b) {
    return b < a;
}
constexpr bool operator<=(const GlVersionNumber& a, const GlVersionNumber& b) {
    return !(b < a);
}
constexpr bool operator>=(const GlVersionNumber& a, const GlVersionNumber& b) {
    return !(a < b);
}
constexpr bool operator==(const GlVersionNumber& a, const GlVersionNumber& b) {
    return a.major == b.major && a.minor == b.minor && a.release == b.release;
}
constexpr bool operator!=(const GlVersionNumber& a, const GlVersionNumber& b) {
    return !(a == b);
}

// Writes "major.minor", and ".release" only when the release is not 0 (2.1, 3.3.1).
std::ostream& operator<<(std::ostream& out, const GlVersionNumber& version);

// Reads a version from a GL_VERSION or GL_SHADING_LANGUAGE_VERSION text: every "." becomes a blank
// and up to `fields` (at most 3) unsigned decimal numbers are read in turn; reading stops at the
// first item that is not a number, leaving that field and those after it 0. A null text gives
// 0.0.0. "2.1 Mesa 9.0.3" gives 2.1.0, "1.4 (2.1 Mesa 7.0.4)" 1.4.0.
GlVersionNumber parseGlVersion(const char* text, unsigned fields = 3);

} // namespace Ky
