#pragma once
// The reference driver: the OpenGL implementation this project is tested on, Mesa's llvmpipe
// under Xvfb, which gives every context the player asks for as an OpenGL 4.5 compatibility
// context with GLSL 4.50. Code that creates nodes without any context (the build tools, the fuzz
// targets) poses as this driver, so that node creators and constructors that test features or
// limits answer as they would in the player on the test machine.

#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"

namespace Ky {

// Its GL_VERSION, GL_VENDOR and GL_SHADING_LANGUAGE_VERSION texts, and of its GL_EXTENSIONS the
// names that the feature table knows (every other name would be ignored).
GlStrings referenceDriverStrings();

// Its implementation limits as initGlContext reads them, for the window that the player makes by
// default (4 samples, no stencil buffer).
GlLimits referenceDriverLimits();

// While alive, the feature queries (gfx/binding/gl_features.h) and the implementation limits
// (Ky::glLimits) answer as the reference driver, without any GL call; entry points that no
// context has loaded are resolved to the GL library's stubs, which do nothing without a context.
// Poses nest with each other and with Ky::GlFeatureOverride; the destructor brings back the
// features and limits that were in force before (the resolved entry points stay). Create and destroy it on the main thread while no other thread asks.
class ReferenceDriverPose {
public:
    ReferenceDriverPose();
    ~ReferenceDriverPose();
    ReferenceDriverPose(const ReferenceDriverPose&) = delete;
    ReferenceDriverPose& operator=(const ReferenceDriverPose&) = delete;

    // The posed features; a caller may take some away while the pose lives.
    GlFeatures& features() { return features_.features(); }

private:
    GlFeatureOverride features_;
    GlLimits limits_; // while the pose lives: the limits it replaced
};

} // namespace Ky
