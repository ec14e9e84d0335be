/*
 * Builds the node chain of a perspective camera, linked from the projection inwards: projection,
 * distance, optional tilt, turn, then what the caller hangs on the innermost scene input. What is
 * seen is therefore turned first, tilted next and pushed back last. The turning angle is left
 * unset here for the caller to animate.
 */
#include "tools/make_sample/turning_view.h"

#include "tools/make_sample/project_builder.h"

#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"

namespace SampleProduction {

using namespace Kyed::Effect;

Node* perspectiveView(ProjectBuilder& build, const std::string& scene, float fovy) {
    Node* view = build.node("sg-perspex", scene + " view");
    build.setFloat(view, SgPerspectiveNodeSlots::fovy, fovy);
    build.setFloat(view, SgPerspectiveNodeSlots::nearPlane, 0.1f);
    build.setFloat(view, SgPerspectiveNodeSlots::farPlane, 20);
    return view;
}

TurningView turningView(ProjectBuilder& build, const std::string& scene, float fovy,
                        float distance, float elevation) {
    Node* view = perspectiveView(build, scene, fovy);

    Node* back = build.node("matrix.apply", scene + " camera distance");
    Node* offset = build.node("matrix.xlate", scene + " camera back");
    // The camera stays at the origin and the scene moves instead: a distance of 5 puts its centre
    // at z = -5, which has to fall between the near and far planes.
    build.setVector(offset, ScaleTranslateOpNodeSlots::amount, {0, 0, -distance});
    build.connect(back, MatrixApplyNodeSlots::matrix, offset);
    build.connect(view, SgProjectionNodeSlots::scene, back);
    Node* turn = build.node("matrix.apply", scene + " camera turn");
    Node* turning = build.node("matrix.rotate.y", scene + " turning");
    build.connect(turn, MatrixApplyNodeSlots::matrix, turning);
    Node* above = back;
    // With no elevation, above stays back, so the turn hangs directly on the distance node.
    if (elevation != 0) {
        above = build.node("matrix.apply", scene + " camera elevation");
        Node* tilt = build.node("matrix.rotate.x", scene + " camera tilt");
        build.setFloat(tilt, AxisRotateOpNodeSlots::angle, elevation);
        build.connect(above, MatrixApplyNodeSlots::matrix, tilt);
        build.connect(back, MatrixApplyNodeSlots::scene, above);
    }
    build.connect(above, MatrixApplyNodeSlots::scene, turn);
    return {view, turning, turn};
}

Node* standUpright(ProjectBuilder& build, const TurningView& view, const std::string& scene) {
    Node* upright = build.node("matrix.apply", scene + " upright");
    Node* stand = build.node("matrix.rotate.x", scene + " stand");
    // Takes +z to +y: a point at (0, 0, 1) lands at (0, 1, 0). Hanging inside the turn, it
    // revolves about the model's own z axis.
    build.setFloat(stand, AxisRotateOpNodeSlots::angle, -90);
    build.connect(upright, MatrixApplyNodeSlots::matrix, stand);
    build.connect(view.inner, MatrixApplyNodeSlots::scene, upright);
    return upright;
}

} // namespace SampleProduction
