#pragma once
// The frames from which shadow-casting lights see their scene: where a light stands and where it
// looks, in the space its scene is drawn in (node space), built around the world's up axis
// (0, 1, 0), and the matrices that carry eye coordinates of a pass into the light's shadow space.
// The projections themselves are the fixed-function ones (math/projection_matrices.h). The depth
// shadow lights and the variance shadow lights share them.
//
// Directions without a usable length fall back to a given default; a direction along the up axis
// (either way) is framed around (0, 0, -1) instead, so that no frame ever holds a NaN for a
// direction. Degenerate projections (equal planes, a zero angle) are the caller's to detect:
// allFinite (math/matrix4.h) tells them.

#include "effect/core/math/matrix4.h"

namespace Kyed::Effect {

// The bias that maps clip coordinates -1..1 to 0..1 in x, y and z: columns (0.5, 0, 0, 0),
// (0, 0.5, 0, 0), (0, 0, 0.5, 0), (0.5, 0.5, 0.5, 1).
constexpr Matrix4 depthBiasMatrix = {0.5f, 0, 0,    0, 0,    0.5f, 0,    0,
                                     0,    0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};

// The world's up axis, and the one that stands in for it for a direction along it.
constexpr Vector3 lightFrameUp = {0, 1, 0};
constexpr Vector3 lightFrameUpAlongUp = {0, 0, -1};

// d normalised, or fallback (a unit vector) when d has no usable length.
Vector3 lightDirection(const Vector3& d, const Vector3& fallback);

// The rotation of a directional light that shines from the unit direction d (pointing from the
// scene towards the light): with s = normalise(cross(up, d)) and u = cross(d, s), the rows
// (s, 0), (u, 0), (d, 0), (0, 0, 0, 1). The light looks along -d; no translation, so its box is
// centred on the node-space origin.
Matrix4 directionalLightView(const Vector3& d);

// The light-to-node matrix of a light at p that looks along the unit direction d, its picture
// turned by rollDegrees about d: with s = normalise(cross(d, up)), u = cross(s, d), c and si the
// cosine and sine of the roll, x = c s + si u and y = -si s + c u, the columns (x, 0), (y, 0),
// (-d, 0), (p, 1). Its rigid inverse (math/matrix_inverses.h) is the light's view: rows
// (x, -x.p), (y, -y.p), (-d, d.p).
Matrix4 aimedLightToNode(const Vector3& p, const Vector3& d, float rollDegrees = 0);

// The shadow matrix of a pass whose model-view is modelview: light x the rigid inverse of the
// model-view (exact for rotation and translation; a scale in the model-view is not undone).
Matrix4 eyeToLight(const Matrix4& light, const float modelview[16]);

} // namespace Kyed::Effect
