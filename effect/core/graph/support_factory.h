#pragma once
// Node creators that first check the OpenGL context. A requirement type has a test against the
// current context (met) and a text; Support::Factory makes its node when the requirement is met
// and otherwise throws std::runtime_error with "Missing required features: " followed by the
// whole requirement's text.
//
// The tests read the process-wide feature values (gfx/binding/gl_features.h), so a
// Ky::GlFeatureOverride poses as any driver.

#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace Kyed::Effect::Support {

// "OpenGL version >= " major.minor.release.
std::string glVersionText(std::uint32_t major, std::uint32_t minor, std::uint32_t release);
// The extension's name from the extension table.
std::string glExtensionText(unsigned feature);
// "Missing required features: " + text.
[[noreturn]] void throwMissingFeatures(const std::string& text);

// The context's version is at least major.minor.release.
template <std::uint32_t Major, std::uint32_t Minor, std::uint32_t Release> struct GlVersion {
    static bool met() { return glVersion().atLeast(Major, Minor, Release); }
    static std::string text() { return glVersionText(Major, Minor, Release); }
};

// Entry Feature of the extension table is present.
template <unsigned Feature> struct GlExtension {
    static bool met() { return hasGlExtension(Feature); }
    static std::string text() { return glExtensionText(Feature); }
};

// "Max. vertex texture image units >= " count.
std::string glVertexTextureImageUnitsText(unsigned count);

} // namespace Kyed::Effect::Support

namespace Kyed::Effect {

// The context's limit of texture image units that a vertex stage samples is at least Count.
template <unsigned Count> struct GlVertexTextureImageUnits {
    static bool met() { return Ky::glLimits().maxVertexTextureImageUnits >= Count; }
    static std::string text() { return Support::glVertexTextureImageUnitsText(Count); }
};

} // namespace Kyed::Effect

namespace Kyed::Effect::Support {

// Every part is met, tested left to right; the text is "(" + the parts' texts joined by
// " AND " + ")".
template <class... Parts> struct And {
    static_assert(sizeof...(Parts) > 0, "And needs at least one part");

    static bool met() { return (Parts::met() && ...); }
    static std::string text() {
        std::string joined;
        bool first = true;
        ((joined += (first ? "" : " AND ") + Parts::text(), first = false), ...);
        return "(" + joined + ")";
    }
};

// At least one part is met, tested left to right; the text is "(" + the parts' texts joined by
// " OR " + ")".
template <class... Parts> struct Or {
    static_assert(sizeof...(Parts) > 0, "Or needs at least one part");

    static bool met() { return (Parts::met() || ...); }
    static std::string text() {
        std::string joined;
        bool first = true;
        ((joined += (first ? "" : " OR ") + Parts::text(), first = false), ...);
        return "(" + joined + ")";
    }
};

template <class T, class Requirement> struct Factory {
    template <class... Args> T* operator()(Args&&... args) const {
        if (!Requirement::met())
            throwMissingFeatures(Requirement::text());
        return new T(std::forward<Args>(args)...);
    }
};

} // namespace Kyed::Effect::Support
