#include "effect/nodes/all/register_all_nodes.h"

#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/color_constant_nodes.h"
#include "effect/nodes/color/color_invert_node.h"
#include "effect/nodes/color/color_mix_nodes.h"
#include "effect/nodes/color/color_range_nodes.h"
#include "effect/nodes/color/color_select_nodes.h"
#include "effect/nodes/color/color_source_nodes.h"
#include "effect/nodes/color/old_clear_node.h"
#include "effect/nodes/flow/aux_nodes.h"
#include "effect/nodes/flow/clear_nodes.h"
#include "effect/nodes/flow/manual_reflect_nodes.h"
#include "effect/nodes/flow/matrix_apply_node.h"
#include "effect/nodes/flow/matrix_cube_face_nodes.h"
#include "effect/nodes/flow/matrix_identity_node.h"
#include "effect/nodes/flow/matrix_invert_nodes.h"
#include "effect/nodes/flow/matrix_multiply_node.h"
#include "effect/nodes/flow/matrix_projection_nodes.h"
#include "effect/nodes/flow/no_op_node.h"
#include "effect/nodes/flow/note_node.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/scale_translate_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/scene_state_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/flow/sky_box_node.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/flow/toggle_nodes.h"
#include "effect/nodes/flow/twist_shiny_node.h"
#include "effect/nodes/post/color_map_nodes.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/scene_shader_adapter_node.h"
#include "effect/shader/scene_shader_node.h"
#include "effect/shader/scene_shader_switch_node.h"

namespace Kyed::Effect {

// The families' registration functions in their fixed order; a family that does not exist yet
// is not in the list.
void registerAllNodes(NodeRegistry& registry) {
    registerShaderNodes(registry);
    registerColorSourceNodes(registry);
    registerSeqNodes(registry);
    registerLinkNodes(registry);
    registerClearNodes(registry);
    registerOldClearNode(registry);
    registerSwitchNodes(registry);
    registerToggleNodes(registry);
    registerBlurNodes(registry);
    registerFullBlurNodes(registry);
    registerMatrixApplyNode(registry);
    registerRotateOpNodes(registry);
    registerOriginRotateOpNodes(registry);
    registerScaleOpNodes(registry);
    registerTranslateOpNodes(registry);
    registerIdentityOpNode(registry);
    registerMultiplyOpNode(registry);
    registerSgOrthoNode(registry);
    registerSgPerspectiveNode(registry);
    registerSkyBoxNode(registry);
    registerHdrNodes(registry);
    registerInvertMatrixNodes(registry);
    registerCubeBlurNodes(registry);
    registerFocalBlurNodes(registry);
    registerTwistShinyNode(registry);
    registerColorMultiplySingleNode(registry);
    registerColorMultiplyMultiNode(registry);
    registerPostColorMap1dNode(registry);
    registerPostColorMap3dNode(registry);
    registerColorAddSingleNode(registry);
    registerColorAddMultiNode(registry);
    registerColorInvertNode(registry);
    registerColorClampSingleNode(registry);
    registerColorClampMultiNode(registry);
    registerColorPowerNode(registry);
    registerColorSqueezeNodes(registry);
    registerColorBlendSingleNode(registry);
    registerColorBlendMultiNode(registry);
    registerColorSelectSingleNode(registry);
    registerColorSelectMultiNode(registry);
    registerColorConstantNodes(registry);
    registerColorMultiplyInputNode(registry);
    registerColorAddInputNode(registry);
    registerSceneShaderNode(registry);
    registerRadialColorMap3dNode(registry);
    registerManualReflectNode(registry);
    registerSimpleProgressNode(registry);
    registerManualReflectBlurNode(registry);
    registerMatrixOrthoNode(registry);
    registerMatrixPerspexNode(registry);
    registerSceneProjectionNode(registry);
    registerSceneShaderAdapterNode(registry);
    registerSetViewMatrixNode(registry);
    registerSceneShaderSwitchNode(registry);
    registerAuxNodes(registry);
    registerToggleDepthTestNode(registry);
    registerToggleDepthWriteNode(registry);
    registerToggleCullFaceNode(registry);
    registerColorLerpNode(registry);
    registerRadialColorMap1dNode(registry);
    registerNoteNode(registry);
    registerNoOpNode(registry);
    registerShadowWindingNode(registry);
    registerCubeFaceMatrixNodes(registry);
}

void installAllNodes() {
    NodeRegistry::setRegisterAllHook(&registerAllNodes);
}

} // namespace Kyed::Effect
