#pragma once
// Scope-bound changes that the shadow-map passes make around the drawing of their scene: a matrix
// of the scene state loaded into GL, the front-face winding and the scene state's mode. Each puts
// back what it found when it ends, also when the drawing in between throws. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/scene_state.h"

#include <cstdint>

namespace Kyed::Effect {

// A matrix of the scene state, and the GL matrix of the same mode, loaded with a value; at the
// end the saved one is loaded back in that mode and the matrix mode found is selected.
class ScopedSceneMatrix {
public:
    ScopedSceneMatrix(std::uint32_t mode, float (&matrix)[16], const Matrix4& value);
    ~ScopedSceneMatrix();
    ScopedSceneMatrix(const ScopedSceneMatrix&) = delete;
    ScopedSceneMatrix& operator=(const ScopedSceneMatrix&) = delete;

private:
    std::uint32_t mode_;
    float (&matrix_)[16];
    std::uint32_t savedMode_;
    Matrix4 saved_;
};

class ScopedFrontFace {
public:
    explicit ScopedFrontFace(std::uint32_t face);
    ~ScopedFrontFace();
    ScopedFrontFace(const ScopedFrontFace&) = delete;
    ScopedFrontFace& operator=(const ScopedFrontFace&) = delete;

private:
    std::uint32_t saved_;
};

class ScopedSceneMode {
public:
    ScopedSceneMode(SceneState& state, std::uint32_t mode);
    ~ScopedSceneMode();
    ScopedSceneMode(const ScopedSceneMode&) = delete;
    ScopedSceneMode& operator=(const ScopedSceneMode&) = delete;

private:
    SceneState& state_;
    std::uint32_t saved_;
};

} // namespace Kyed::Effect
