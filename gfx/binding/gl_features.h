#pragma once
// What the current OpenGL context offers: its OpenGL and GLSL versions, the feature table (one flag
// per entry of a fixed table of 444 extension names, addressed by index), the driver quirk and the
// feature predicates that other parts test before they take a code path.
//
// The process-wide values are built from the context's GL strings once per process, at their first
// use, and kept (a later context sees the values of the first). While a Ky::GlFeatureOverride is
// alive they are answered from its snapshot instead, without any GL call: tests use it to pose as
// any driver, and code that has no context (tools, tests of texture colour properties) uses it to
// state the features it assumes.

#include "gfx/binding/gl_version.h"

#include <array>
#include <string>

// The number of entries of the extension name table (feature numbers 0 to 443).
constexpr unsigned glExtensionCount = 444;

namespace Ky {

// Feature numbers that the graphics layer tests by name.
namespace GlExtension {
constexpr unsigned ArbFramebufferSrgb = 53;
constexpr unsigned ArbInstancedArrays = 60;
constexpr unsigned ArbMapBufferRange = 61;
constexpr unsigned ArbMultisample = 63;
constexpr unsigned ArbPixelBufferObject = 67;
constexpr unsigned ArbSeamlessCubeMap = 74;
constexpr unsigned ArbShadingLanguage100 = 82;
constexpr unsigned ArbTextureFloat = 100;
constexpr unsigned ArbTextureNonPowerOfTwo = 104;
constexpr unsigned ArbVertexBufferObject = 119;
constexpr unsigned ExtDirectStateAccess = 161;
constexpr unsigned ExtFramebufferBlit = 167;
constexpr unsigned ExtFramebufferMultisample = 168;
constexpr unsigned ExtFramebufferObject = 169;
constexpr unsigned ExtFramebufferSrgb = 170;
constexpr unsigned ExtPackedDepthStencil = 183;
constexpr unsigned ExtPackedFloat = 184;
constexpr unsigned ExtTextureFilterAnisotropic = 218;
constexpr unsigned ExtTextureSrgb = 226;
constexpr unsigned SgisGenerateMipmap = 340;
constexpr unsigned ArbTextureStorage = 443;
} // namespace GlExtension

using GlExtensionFlags = std::array<bool, glExtensionCount>;

// Flag i is set when extension name i occurs as a whole, white-space separated word of the
// GL_EXTENSIONS text (case-sensitive). A null text sets nothing.
GlExtensionFlags parseGlExtensions(const char* text);

// The GLSL version: with OpenGL 2 or later the GL_SHADING_LANGUAGE_VERSION text's major and minor;
// below, 1.0 when GL_ARB_shading_language_100 is offered, else 0.0.
GlVersionNumber glslVersionFor(const GlVersionNumber& glVersion, const char* shadingLanguageText,
                               bool hasShadingLanguage100);

// 0 when no quirk applies or the vendor text is missing; 1 when the version text contains "Mesa";
// else 2 when the vendor text contains "Intel".
int glDriverQuirkFor(const char* vendorText, const char* versionText);

// The four GL strings from which every feature value is derived.
struct GlStrings {
    std::string version;
    std::string vendor;
    std::string shadingLanguageVersion;
    std::string extensions;
    bool hasVendor = true; // false poses as a driver that gives no GL_VENDOR text
};

// Every value derived from the GL strings, computed at once.
struct GlFeatures {
    GlVersionNumber version;
    GlVersionNumber glslVersion;
    GlExtensionFlags extensions{};
    int driverQuirk = 0;

    static GlFeatures fromStrings(const GlStrings& strings);
};

// While alive, the process-wide queries below (glVersion, glslVersion, glExtensionTable,
// glDriverQuirk and the predicates) answer from this snapshot instead of the context, and the
// context's own values are neither read nor built. Overrides nest: the destructor brings back the
// one that was in force before. Create and destroy them on the main thread while no other thread
// asks the predicates. The snapshot may be changed through features() while the override lives.
class GlFeatureOverride {
public:
    explicit GlFeatureOverride(const GlStrings& strings);
    explicit GlFeatureOverride(const GlFeatures& features);
    ~GlFeatureOverride();
    GlFeatureOverride(const GlFeatureOverride&) = delete;
    GlFeatureOverride& operator=(const GlFeatureOverride&) = delete;

    GlFeatures& features() { return features_; }

private:
    GlFeatures features_;
    const GlFeatures* previous_;
};

} // namespace Ky

// The context's OpenGL version (read from GL_VERSION on the first call made while a context is
// current; before that, 0.0, and the other queries likewise answer as a context without features).
const Ky::GlVersionNumber& glVersion();
// The context's GLSL version; only major and minor are set.
const Ky::GlVersionNumber& glslVersion();
// The 444 feature flags, indexed by feature number.
const bool* glExtensionTable();
// Flag `index` of the feature table; false for an index above 443.
bool hasGlExtension(unsigned index);
// Name `index` of the extension name table; "" for an index above 443.
const char* glExtensionName(unsigned index);
// The driver quirk (see Ky::glDriverQuirkFor).
int glDriverQuirk();

// OpenGL 1.5 or GL_ARB_vertex_buffer_object.
bool hasBufferObjects();
// OpenGL 2.1 or GL_ARB_pixel_buffer_object.
bool hasPixelBufferObjects();
// GL_EXT_framebuffer_object (whatever the version).
bool hasFramebufferObjects();
// Whether the frame buffer itself does the sRGB transfer: permitted, no driver quirk,
// GL_EXT_texture_sRGB and one of the two framebuffer_sRGB extensions.
bool hasSrgbFramebuffer();
// Whether sRGB output is possible at all: GL_EXT_texture_sRGB together with OpenGL 2.1 and
// GL_EXT_framebuffer_object, or with hasSrgbFramebuffer.
bool hasSrgbTextures();

// The sRGB frame-buffer permission: set (allowed) until the front end clears it, before
// initGraphics.
void setSrgbFramebufferAllowed(bool allowed);
bool srgbFramebufferAllowed();
