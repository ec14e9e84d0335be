#pragma once
// Test support: poses of the current context with some features taken away, so that one test
// process can run the code paths of weaker drivers (without direct state access, without
// GL_ARB_map_buffer_range, ...) on the real context.

#include "gfx/binding/gl_features.h"

#include <algorithm>
#include <initializer_list>

namespace KyTest {

// The features of the current context.
inline Ky::GlFeatures currentGlFeatures() {
    Ky::GlFeatures features;
    features.version = glVersion();
    features.glslVersion = glslVersion();
    std::copy(glExtensionTable(), glExtensionTable() + glExtensionCount,
              features.extensions.begin());
    features.driverQuirk = glDriverQuirk();
    return features;
}

// The current context without the given extensions, while alive.
class WithoutExtensions {
public:
    WithoutExtensions(std::initializer_list<unsigned> removed) : pose_(without(removed)) {}
    Ky::GlFeatures& features() { return pose_.features(); }

private:
    static Ky::GlFeatures without(std::initializer_list<unsigned> removed) {
        Ky::GlFeatures features = currentGlFeatures();
        for (unsigned index : removed)
            features.extensions[index] = false;
        return features;
    }

    Ky::GlFeatureOverride pose_;
};

} // namespace KyTest
