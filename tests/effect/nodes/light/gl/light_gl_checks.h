#pragma once
// GL checks shared by the render tests of the shadow-casting lights: that a light's drawing left
// the GL state, GL's matrices and the scene state as it found them, and how many GL objects a
// stretch of drawing made and deleted.

#include "tests/effect/nodes/light/light_test_support.h"

#include "effect/core/math/matrix4.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_state_comparison.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace LightTest {

// The state found before a draw; expectAgain checks the cache, GL itself, the scene state and
// GL's matrices (which must hold the scene state's again) after it.
class AsFound {
public:
    explicit AsFound(const SceneState& state)
        : gl_(glStateCache), scene_(seen(state)), modelview_(matrixFromArray(state.modelview)),
          projection_(matrixFromArray(state.projection)) {}

    const GlStateCache& gl() const { return gl_; }

    void expectAgain(const SceneState& state) const {
        EXPECT_EQ(KyTest::differencesBetween(gl_, glStateCache), std::vector<std::string>());
        EXPECT_EQ(KyTest::differencesFromGl(glStateCache), std::vector<std::string>());
        const SeenState after = seen(state);
        EXPECT_EQ(after.mode, scene_.mode);
        EXPECT_EQ(after.lights, scene_.lights);
        EXPECT_EQ(after.setup, scene_.setup);
        EXPECT_EQ(matrixFromArray(state.modelview), modelview_);
        EXPECT_EQ(matrixFromArray(state.projection), projection_);
        float loaded[16];
        glGetFloatv(GL_PROJECTION_MATRIX, loaded);
        EXPECT_EQ(matrixFromArray(loaded), projection_);
        glGetFloatv(GL_MODELVIEW_MATRIX, loaded);
        EXPECT_EQ(matrixFromArray(loaded), modelview_);
    }

private:
    GlStateCache gl_;
    SeenState scene_;
    Matrix4 modelview_;
    Matrix4 projection_;
};

// Textures, frame buffers and render buffers made and deleted, summed over counters.
struct GlObjectCounts {
    std::size_t made = 0;
    std::size_t deleted = 0;

    void add(const KyTest::GlCallCounter& calls) {
        for (const char* name : {"glGenTextures", "glGenFramebuffersEXT", "glGenRenderbuffersEXT"})
            made += objects(calls, name);
        for (const char* name :
             {"glDeleteTextures", "glDeleteFramebuffersEXT", "glDeleteRenderbuffersEXT"})
            deleted += objects(calls, name);
    }

private:
    static std::size_t objects(const KyTest::GlCallCounter& calls, const char* name) {
        std::size_t total = 0;
        for (const KyTest::GlCall& call : calls.callsOf(name))
            total += std::size_t(call.args.at(0));
        return total;
    }
};

} // namespace LightTest
