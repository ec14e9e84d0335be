#include "gfx/binding/gl_features.h"

#include "gfx/binding/gl_api.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

namespace Ky {

GlExtensionFlags parseGlExtensions(const char* text) {
    GlExtensionFlags flags{};
    if (!text)
        return flags;
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.insert(word);
    for (unsigned i = 0; i < glExtensionCount; ++i)
        flags[i] = words.count(glExtensionName(i)) != 0;
    return flags;
}

GlVersionNumber glslVersionFor(const GlVersionNumber& glVersion, const char* shadingLanguageText,
                               bool hasShadingLanguage100) {
    if (glVersion.major >= 2)
        return parseGlVersion(shadingLanguageText, 2);
    GlVersionNumber version;
    if (hasShadingLanguage100)
        version.major = 1;
    return version;
}

int glDriverQuirkFor(const char* vendorText, const char* versionText) {
    if (!vendorText)
        return 0;
    if (versionText && std::strstr(versionText, "Mesa"))
        return 1;
    if (std::strstr(vendorText, "Intel"))
        return 2;
    return 0;
}

GlFeatures GlFeatures::fromStrings(const GlStrings& strings) {
    GlFeatures features;
    features.version = parseGlVersion(strings.version.c_str());
    features.extensions = parseGlExtensions(strings.extensions.c_str());
    features.glslVersion = glslVersionFor(features.version, strings.shadingLanguageVersion.c_str(),
                                          features.extensions[GlExtension::ArbShadingLanguage100]);
    features.driverQuirk = glDriverQuirkFor(strings.hasVendor ? strings.vendor.c_str() : nullptr,
                                            strings.version.c_str());
    return features;
}

namespace {

// The snapshot that answers instead of the context while a GlFeatureOverride lives. Atomic because
// image-decoding workers ask hasPixelBufferObjects.
std::atomic<const GlFeatures*> activeOverride{nullptr};

} // namespace

GlFeatureOverride::GlFeatureOverride(const GlStrings& strings)
    : GlFeatureOverride(GlFeatures::fromStrings(strings)) {}

GlFeatureOverride::GlFeatureOverride(const GlFeatures& features)
    : features_(features), previous_(activeOverride.load(std::memory_order_acquire)) {
    activeOverride.store(&features_, std::memory_order_release);
}

GlFeatureOverride::~GlFeatureOverride() {
    activeOverride.store(previous_, std::memory_order_release);
}

} // namespace Ky

namespace {

using Ky::GlExtension::ArbFramebufferSrgb;
using Ky::GlExtension::ArbPixelBufferObject;
using Ky::GlExtension::ArbVertexBufferObject;
using Ky::GlExtension::ExtFramebufferObject;
using Ky::GlExtension::ExtFramebufferSrgb;
using Ky::GlExtension::ExtTextureSrgb;

std::atomic<bool> srgbPermission{true};

const Ky::GlFeatures* overrideInForce() {
    return Ky::activeOverride.load(std::memory_order_acquire);
}

const char* glText(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

// A value read from the current context on first use and kept from then on. A read tried while no
// context is current (GL_VERSION gives no text) is not kept: it answers as a context without any
// feature would, and the next call reads again, so a question asked before the context exists
// cannot hide the context's features from the rest of the process. Safe to ask from any thread.
template <typename T> class ContextValue {
public:
    template <typename Read> const T& get(Read read) {
        if (known_.load(std::memory_order_acquire))
            return value_;
        const std::lock_guard<std::mutex> lock(reading_);
        if (!known_.load(std::memory_order_relaxed)) {
            if (!glText(GL_VERSION))
                return none_;
            value_ = read();
            known_.store(true, std::memory_order_release);
        }
        return value_;
    }

private:
    std::atomic<bool> known_{false};
    std::mutex reading_;
    T value_{};
    const T none_{};
};

ContextValue<Ky::GlVersionNumber> contextVersion;
ContextValue<Ky::GlExtensionFlags> contextExtensions;
ContextValue<Ky::GlVersionNumber> contextGlslVersion;
ContextValue<int> contextQuirk;

} // namespace

const Ky::GlVersionNumber& glVersion() {
    if (const Ky::GlFeatures* features = overrideInForce())
        return features->version;
    return contextVersion.get([] { return Ky::parseGlVersion(glText(GL_VERSION)); });
}

const bool* glExtensionTable() {
    if (const Ky::GlFeatures* features = overrideInForce())
        return features->extensions.data();
    return contextExtensions.get([] { return Ky::parseGlExtensions(glText(GL_EXTENSIONS)); })
        .data();
}

const Ky::GlVersionNumber& glslVersion() {
    if (const Ky::GlFeatures* features = overrideInForce())
        return features->glslVersion;
    return contextGlslVersion.get([] {
        const Ky::GlVersionNumber& gl = glVersion();
        // The GLSL text is read only from a context that has one (OpenGL 2.0 or later).
        const char* text = gl.major >= 2 ? glText(GL_SHADING_LANGUAGE_VERSION) : nullptr;
        return Ky::glslVersionFor(gl, text, hasGlExtension(Ky::GlExtension::ArbShadingLanguage100));
    });
}

int glDriverQuirk() {
    if (const Ky::GlFeatures* features = overrideInForce())
        return features->driverQuirk;
    return contextQuirk.get(
        [] { return Ky::glDriverQuirkFor(glText(GL_VENDOR), glText(GL_VERSION)); });
}

bool hasGlExtension(unsigned index) {
    return index < glExtensionCount && glExtensionTable()[index];
}

bool hasBufferObjects() {
    return glVersion().atLeast(1, 5) || hasGlExtension(ArbVertexBufferObject);
}

bool hasPixelBufferObjects() {
    return glVersion().atLeast(2, 1) || hasGlExtension(ArbPixelBufferObject);
}

bool hasFramebufferObjects() {
    return hasGlExtension(ExtFramebufferObject);
}

bool hasSrgbFramebuffer() {
    // In this order: the quirk is not computed while the permission is cleared.
    if (!srgbFramebufferAllowed())
        return false;
    const int quirk = glDriverQuirk();
    if (quirk == 1 || quirk == 2)
        return false;
    return hasGlExtension(ExtTextureSrgb) &&
           (hasGlExtension(ArbFramebufferSrgb) || hasGlExtension(ExtFramebufferSrgb));
}

bool hasSrgbTextures() {
    if (!hasGlExtension(ExtTextureSrgb))
        return false;
    return (glVersion().atLeast(2, 1) && hasGlExtension(ExtFramebufferObject)) ||
           hasSrgbFramebuffer();
}

void setSrgbFramebufferAllowed(bool allowed) {
    srgbPermission.store(allowed, std::memory_order_relaxed);
}

bool srgbFramebufferAllowed() {
    return srgbPermission.load(std::memory_order_relaxed);
}
