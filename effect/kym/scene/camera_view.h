#pragma once
// The matrices of a model camera: its projection (orthographic with the same half-extent across
// and up, or perspective with the "Lens" channel's field of view and the viewport's aspect) and
// its view (the inverse of the camera object's placement, or a look-at towards the object it
// tracks). Shared by every node that looks through or places by a model camera.

#include "effect/core/math/matrix4.h"
#include "effect/kym/scene/object_ref.h"

#include <cstdint>
#include <optional>

namespace Kyed::Effect::Kym {

struct CameraMatrices {
    Matrix4 projection;
    Matrix4 view;
};

// Width over height; 1 when either is not above 0.
float viewportAspect(std::int32_t width, std::int32_t height);

// The projection of the camera with the given field of view (degrees, perspective only) and
// aspect: orthographic glOrtho(-s, s, -s, s, near, far) with s = scale, the aspect not applied;
// perspective gluPerspective(fovy, aspect, near, far). Not checked for finiteness.
Matrix4 cameraProjection(const Camera& camera, float fovy, float aspect);

// The view of a bound camera instance at its current channel values: lookAtMatrix (camera
// location, target location, the record's up) when it tracks an object, else the inverse of
// T(location) x Rz x Ry x Rx (its scale is not used). Not checked for finiteness.
Matrix4 cameraView(const CameraInstance& camera);

// Both matrices of a bound camera with the viewport's aspect; none when the camera is unbound or
// either matrix holds a value that is not finite (equal planes, a lens of 0, an eye on its target,
// a channel that is not finite), so that nothing is drawn through it.
std::optional<CameraMatrices> cameraMatrices(const CameraInstance& camera, float aspect);

// Evaluates a bound camera (and its target) at t: over the scene's segment 0, or, with ownRange,
// over the camera's own key range. Nothing when unbound.
void evaluateCamera(CameraInstance& camera, double t, bool ownRange);

} // namespace Kyed::Effect::Kym
