#pragma once
// VarianceMapDraw: the state under which a variance shadow light draws its scene into its map (or
// into one face of its cube map), set up for the life of the object and put back, in the reverse
// order, when it ends, also when the drawing in between throws. The caller binds the frame buffer
// drawn into first (TargetOutput, util/target_pass.h: scissor test, sRGB and polygon-offset fill
// off, colour writes on). While it lives:
//
//   the viewport the whole map, pushed on the scissor stack; the map cleared to the clear value
//   c as (c, c, c, c * c) with its depth, colour and depth writes on for the clear alone (GL's
//   clear colour is put back at once); GL_PROJECTION loaded with the light's projection and
//   GL_MODELVIEW with its view (the scene state's projection and model-view hold the same, the
//   matrix mode ends at GL_MODELVIEW); front faces counter-clockwise when asked (GL's default,
//   whatever the scene around chose); the scene state's mode the map's (8 perspective, 16
//   orthographic).
//
// Every GL change goes through glStateCache. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/map_pass_scopes.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/util/target_pass.h"

#include <array>
#include <cstdint>

namespace Kyed::Effect {

// (c, c, c, c * c): what a variance map holds where nothing was drawn.
std::array<float, 4> varianceClearTexel(float clearValue);

// Clears colour and depth of the bound frame buffer: colour to varianceClearTexel(clearValue),
// with all colour writes and depth writes on for the clear alone; the clear colour comes back.
void clearVarianceMap(float clearValue);

struct VarianceMapView {
    std::int32_t size;     // the map's edge
    float clearValue;      // c
    Matrix4 projection;    // the light's
    Matrix4 view;          // the light's
    std::uint32_t mode;    // SceneState::PerspectiveVariancePass or OrthographicVariancePass
    bool counterClockwise; // front faces set to GL_CCW for the drawing
};

class VarianceMapDraw {
public:
    VarianceMapDraw(SceneState& state, const VarianceMapView& view);
    VarianceMapDraw(const VarianceMapDraw&) = delete;
    VarianceMapDraw& operator=(const VarianceMapDraw&) = delete;

private:
    class Clear {
    public:
        explicit Clear(float clearValue) { clearVarianceMap(clearValue); }
    };

    // Members are made in the order of the set-up and end in the reverse order.
    TargetViewport area_;
    Clear clear_;
    ScopedSceneMatrix projection_;
    ScopedSceneMatrix modelview_;
    ScopedFrontFace frontFace_;
    ScopedSceneMode mode_;
};

} // namespace Kyed::Effect
