#pragma once
// What the light-ray nodes ("ray.pt2", "ray.proj2") work out before they draw: which light of the
// scene state's eight slots they show, how many slices they cut, the unit disc of the point rays
// and the eight corners of a spot's or projector's frustum in eye space. No GL; main thread only.

#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/util/volume_slices.h"

#include <cstdint>

namespace Kyed::Effect {

// A point light (type 1) with a variance map; a variance projector counts too, being a point
// light.
bool isPointRayCandidate(const SceneSource::LightState& light);
// A spot (type 2) or a projector (type 1 with a projected image) that has a depth or a variance
// map.
bool isSpotProjectorRayCandidate(const SceneSource::LightState& light);

// Candidate number index among count candidates, counted from 0, a negative index counting from
// the end (-1 the last); formed in 64 bits, so that every int index wraps. -1 when count is 0.
int chosenCandidate(std::int32_t index, int count);

// The slot of the state whose light is candidate number index (chosenCandidate) of those the
// test accepts, slots 0 to 7 in order; -1 when no slot holds a candidate.
int rayLightSlot(const SceneState& state, bool (*isCandidate)(const SceneSource::LightState&),
                 std::int32_t index);

// slices made to match parity: 0 the largest odd number not above slices, 1 the smallest even
// number not below it, 2 (or any other parity) slices unchanged.
std::int32_t sliceCountForParity(std::int32_t slices, std::int32_t parity);

// The unit disc of segments + 2 vertices as (x, y) pairs: the centre, then the rim from angle 0
// round to 2 pi, the angles formed in double precision from the single-precision step
// 6.2831855 / segments (vertex 1 is exactly (1, 0)). out holds 2 (segments + 2) floats.
void unitFanVertices(std::int32_t segments, float* out);

// The eight corners (x, y, z) in eye space of the light's frustum between the distances
// nearDistance and farDistance along its axis: the near four first, in the order (x, y), (-x, y),
// (-x, -y), (x, -y) of their half extents, then the far four, corner i + 4 behind corner i; mapped
// from the light's frame to eye space by its light-to-eye matrix (projectorMatrix3). A spot's
// half extents are tan of its cut-off angle times the distance, a projector's tan of half its
// field of view (y) and that times its aspect (x). False, with out undefined, when the light tells
// no light-to-eye matrix or a corner is not finite (a spot cut-off cosine of 0 or less opens the
// cone without bound).
bool lightFrustumCorners(const SceneSource::LightState& light, float nearDistance,
                         float farDistance, float out[24]);

// Whether a spot's (lightType 2) frustum is the pyramid round the cone its rays light: its
// light-to-eye matrix has its origin at the light's place, its z axis along the spot direction
// (of unit length, so that the cone's cut-off is the frustum's), and axes at right angles and of
// one length (a roll about the axis and a uniform scale keep the pyramid), each within 1e-4. A
// frame that lies apart from the place or direction (one kept from another view, a model lamp's,
// or one set apart) lets the cone reach through the frustum's sides, where the sections' edges
// then run through lit points.
bool frameHoldsCone(const SceneSource::LightState& light);

// Where a spot's rays (lightType 2) can add anything, for their slices to be cut down to: inside
// its cone, within a margin of 0.002 radians, as the sixteen planes through the light's position
// that touch the widened cone round its axis, when the cone is narrower than 86 degrees across
// each side; and, when fadesOut (the falloff reaches 0 at the distance reach and every other term
// of the colour is finite), within the sphere of that radius and a thousandth more round the
// light. The shader discards the points outside the cone and gives the points beyond reach the
// colour 0, which adds nothing. Empty bounds for other lights and for a place that is not finite.
Util::SliceBounds spotRayBounds(const SceneSource::LightState& light, float reach, bool fadesOut);

} // namespace Kyed::Effect
