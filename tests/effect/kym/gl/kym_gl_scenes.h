#pragma once
// Pieces of the model-node tests on a real context: a fixture writing model files, a stand-in light
// node that records the passes it is asked to draw, and writer-made cubes and cameras.

#include "effect/core/graph/node_impl.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/kym/file/kym_writer.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch_directory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KymGlScenes {

using namespace Kyed::Effect;
using Kym::KymWriter;

// A 256 x 256 viewport; files written in the binary encoding, each with a later time.
class KymGlTest : public KyTest::GlTest {
protected:
    void SetUp() override {
        KyTest::GlTest::SetUp();
        if (IsSkipped())
            return;
        glStateCache.setViewport({0, 0, 256, 256});
    }
    void TearDown() override {
        glStateCache.useProgram(0);
        glStateCache.setDepthTestEnabled(false);
    }

    std::string write(const std::string& name, const KyTest::SceneBody& body) {
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Binary, body), ++second_);
        return folder_.file(name);
    }

    ScratchDirectory folder_;
    long second_ = 3000;
};

// A scene source that lights its scene with white ambient light, as a light node would, and
// counts the passes it is asked to draw.
class WhiteAmbient : public NodeImpl<SceneSource, Detail::EmptyTypes<void>,
                                     Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "ambient"; }
    void drawScene(SceneState& state) override {
        modes.push_back(state.mode);
        std::fill(state.ambientColor, state.ambientColor + 4, 1.0f);
        if (scene != nullptr)
            scene->drawScene(state);
    }

    SceneSource* scene = nullptr;
    std::vector<std::uint32_t> modes;
};

// The eight corners of the cube from (-1, -1, -1) to (1, 1, 1) with normals along the diagonal.
inline std::vector<float> cubeSlots() {
    std::vector<float> slots;
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f,
                    z = (i & 4) ? 1.0f : -1.0f;
        slots.insert(slots.end(), {x, y, z, x, y, z});
    }
    return slots;
}

inline const std::vector<std::array<std::uint32_t, 3>> cubeFaces = {
    {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
    {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};

// A two-sided red material and a cube mesh named name drawn with it.
inline void redMaterial(KymWriter& w) {
    w.materials(1, [](KymWriter& m, std::uint32_t) {
        m.word("red").word("dif").floats({1, 0, 0}).word("spec").floats({0, 0, 0});
        m.word("twosided").i32(1);
    });
}

inline void cube(KymWriter& w, const std::string& name,
                 const std::function<void(KymWriter&)>& block = {}) {
    w.beginObject("mesh", name);
    if (block)
        block(w);
    w.words("materials", {"red"}).vertices(6, cubeSlots());
    w.faces({{12, 0, {}}}, cubeFaces).end();
}

// A perspective camera ten units in front of the origin looking down -z.
inline void frontCamera(KymWriter& w) {
    w.beginObject("camera", "Front").word("loc").floats({0, 0, 10});
    w.word("persp").word("fovy").f32(30).word("clip").floats({1, 50}).end();
}

} // namespace KymGlScenes
