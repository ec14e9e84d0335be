/*
 * Turns a bound model camera into a projection and a view matrix. The channels are evaluated
 * first, then both matrices are built from the values the instance holds at that moment, and the
 * pair is handed out only when all elements are finite.
 */
#include "effect/kym/scene/camera_view.h"

#include "effect/core/math/look_at_matrix.h"
#include "effect/core/math/matrix_inverses.h"
#include "effect/core/math/object_matrix.h"
#include "effect/core/math/projection_matrices.h"

namespace Kyed::Effect::Kym {

float viewportAspect(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 ? float(width) / float(height) : 1.0f;
}

Matrix4 cameraProjection(const Camera& camera, float fovy, float aspect) {
    // Any value but 1 means perspective. In the orthographic case a scale of 5 shows 10 units both
    // ways, whatever the viewport's shape.
    if (camera.projection == 1) {
        const float s = camera.scale;
        return orthoMatrix(-s, s, -s, s, camera.clipNear, camera.clipFar);
    }
    return perspectiveMatrix(fovy, aspect, camera.clipNear, camera.clipFar);
}

Matrix4 cameraView(const CameraInstance& camera) {
    const ObjectRef& placement = camera.cameraRef();
    // When the tracked object isn't bound, the camera's own rotation is used instead.
    if (camera.camera()->trackTarget != nullptr && camera.target().bound()) {
        const Vector3 eye = placement.location();
        const Vector3 target = camera.target().location();
        Matrix4 view;
        lookAtMatrix(view.data(), eye.data(), target.data(), camera.camera()->up.data());
        return view;
    }
    // The placement without its scale is a rotation and a translation.
    return rigidInverse(objectMatrix(placement.location(), placement.rotation(), {1, 1, 1}));
}

std::optional<CameraMatrices> cameraMatrices(const CameraInstance& camera, float aspect) {
    // Has to come first: the record is dereferenced below, and cameraView doesn't test it for
    // null.
    if (camera.camera() == nullptr)
        return std::nullopt;
    CameraMatrices matrices{cameraProjection(*camera.camera(), camera.lens(), aspect),
                            cameraView(camera)};
    if (!allFinite(matrices.projection) || !allFinite(matrices.view))
        return std::nullopt;
    return matrices;
}

void evaluateCamera(CameraInstance& camera, double t, bool ownRange) {
    if (camera.camera() == nullptr)
        return;
    if (ownRange)
        camera.evaluateNormalized(t);
    else
        camera.evaluate(0, t);
}

} // namespace Kyed::Effect::Kym
