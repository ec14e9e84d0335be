#pragma once
// The strings a driver poses with in the tests of what the graphics layer makes of them.

#include "gfx/binding/gl_features.h"

// A driver of the version and extensions (a space-separated list), the vendor and the shading
// language version.
inline Ky::GlStrings driver(const char* version, const char* extensions,
                            const char* vendor = "Vendor", const char* glsl = "1.20") {
    Ky::GlStrings strings;
    strings.version = version;
    strings.vendor = vendor;
    strings.shadingLanguageVersion = glsl;
    strings.extensions = extensions;
    return strings;
}
