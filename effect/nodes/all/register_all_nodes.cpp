/*
 * Fills one node registry by calling the registration functions of the node families one after
 * another, and installs that sequence as the registry's hook. Control starts in installAllNodes,
 * which only passes on a function pointer; the long list of calls runs once the hook is invoked
 * with a registry. That registry is all the calls share here: it goes by reference from one to the
 * next, and no result comes back or is tested. Because the sequence is fixed, the list must not be
 * sorted or regrouped by header.
 */
#include "effect/nodes/all/register_all_nodes.h"

#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/kym/nodes/kym_camera_node.h"
#include "effect/kym/nodes/kym_light_node.h"
#include "effect/kym/nodes/kym_material_modifier_nodes.h"
#include "effect/kym/nodes/kym_matrix_nodes.h"
#include "effect/kym/nodes/kym_reflect_node.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/kym/nodes/kym_shadow_map_light_node.h"
#include "effect/kym/nodes/kym_veld_bones_node.h"
#include "effect/kym/nodes/kym_veld_warp_node.h"
#include "effect/nodes/color/color_arithmetic_nodes.h"
#include "effect/nodes/color/color_balance_nodes.h"
#include "effect/nodes/color/color_constant_nodes.h"
#include "effect/nodes/color/color_curve_node.h"
#include "effect/nodes/color/color_gradient_nodes.h"
#include "effect/nodes/color/color_invert_node.h"
#include "effect/nodes/color/color_mix_nodes.h"
#include "effect/nodes/color/color_range_nodes.h"
#include "effect/nodes/color/color_select_nodes.h"
#include "effect/nodes/color/color_source_nodes.h"
#include "effect/nodes/color/color_space_nodes.h"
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
#include "effect/nodes/generators/hex_field_node.h"
#include "effect/nodes/generators/knot_node.h"
#include "effect/nodes/generators/metaballs_node.h"
#include "effect/nodes/generators/noise_1d_node.h"
#include "effect/nodes/generators/perlin_anim_nodes.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "effect/nodes/generators/tex_fan_node.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/plain_light_nodes.h"
#include "effect/nodes/light/scene_state_filter_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"
#include "effect/nodes/post/color_map_post_nodes.h"
#include "effect/nodes/post/cube_blur_nodes.h"
#include "effect/nodes/post/focal_blur_nodes.h"
#include "effect/nodes/post/full_blur_nodes.h"
#include "effect/nodes/post/generic_post_node.h"
#include "effect/nodes/post/hdr_nodes.h"
#include "effect/nodes/post/image_blur_nodes.h"
#include "effect/nodes/post/mask_fade_nodes.h"
#include "effect/nodes/post/pixelate_node.h"
#include "effect/nodes/post/spin_blur_node.h"
#include "effect/nodes/post/static_node.h"
#include "effect/nodes/texture/color_map_nodes.h"
#include "effect/nodes/texture/env_map_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/file_texture_nodes.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"
#include "effect/nodes/texture/pixmap_texture_node.h"
#include "effect/nodes/texture/scene_fbo_nodes.h"
#include "effect/nodes/texture/texture_sequence_nodes.h"
#include "effect/nodes/texture/theora_nodes.h"
#include "effect/shader/program_nodes.h"
#include "effect/shader/scene_shader_adapter_node.h"
#include "effect/shader/scene_shader_node.h"
#include "effect/shader/scene_shader_switch_node.h"

namespace Kyed::Effect {

// The families' registration functions in their fixed order; a family that does not exist yet
// is not in the list.
void registerAllNodes(NodeRegistry& registry) {
    // The explicit call gives the linker a reference to the family's function, so its object file
    // is linked in even from a static library. A new family needs both its include above and a
    // call in this list: with the include alone the program still builds, but this function does
    // not register the family.
    registerFileTextureNodes(registry);
    registerShaderNodes(registry);
    registerColorSourceNodes(registry);
    registerSeqNodes(registry);
    registerLinkNodes(registry);
    registerClearNodes(registry);
    registerOldClearNode(registry);
    registerFboNode(registry);
    registerFboFullNode(registry);
    registerTexFanNode(registry);
    registerKnotNode(registry);
    registerSwitchNodes(registry);
    registerToggleNodes(registry);
    registerBlurNodes(registry);
    registerFullBlurNodes(registry);
    registerColorMaskNode(registry);
    registerMatrixApplyNode(registry);
    registerRotateOpNodes(registry);
    registerOriginRotateOpNodes(registry);
    registerScaleOpNodes(registry);
    registerTranslateOpNodes(registry);
    registerIdentityOpNode(registry);
    registerMultiplyOpNode(registry);
    registerSgOrthoNode(registry);
    registerSgPerspectiveNode(registry);
    registerPointLightNode(registry);
    registerVariancePointLightNode(registry);
    registerProjectorPointLightNode(registry);
    registerVarianceProjectorPointLightNode(registry);
    registerDirectionalLightNode(registry);
    registerShadowMapDirLightNode(registry);
    registerVarianceDirLightNode(registry);
    registerSpotLightNode(registry);
    registerShadowMapSpotLightNode(registry);
    registerVarianceSpotLightNode(registry);
    registerAmbientLightNode(registry);
    // The 3d calls go noise, turbulence, plasma, while the 2d ones further down go noise, plasma,
    // turbulence. Bringing the two groups into line would change the registration order.
    registerPerlinNoise3dNode(registry);
    registerPerlinTurbulence3dNode(registry);
    registerPerlinPlasma3dNode(registry);
    registerLoadStoreTextureNodes(registry);
    // The calls with the Kym prefix are not all together: four stand here and the others follow
    // singly, down to registerKymVeldBonesNode near the end. A call added beside these four would
    // therefore run before those later ones.
    registerKymSceneNode(registry);
    registerKymCameraNode(registry);
    registerKymLightNode(registry);
    registerKymShadowMapLightNode(registry);
    registerSkyBoxNode(registry);
    registerTextureSequenceNode(registry);
    registerBlendedTextureSequenceNode(registry);
    registerHdrNodes(registry);
    registerTheoraNode(registry);
    registerBlendedTheoraNode(registry);
    registerKymObjectMatrixNode(registry);
    registerInvertMatrixNodes(registry);
    registerEnvMapNode(registry);
    registerCubeBlurNodes(registry);
    registerKymMaterialModifierNodes(registry);
    registerFocalBlurNodes(registry);
    registerMetaBallsNode(registry);
    registerVariancePointRayNode(registry);
    registerSpotProjectorRayNode(registry);
    registerKymVeldWarpNode(registry);
    registerFogNode(registry);
    registerTwistShinyNode(registry);
    registerFadeNode(registry);
    registerHsvConversionNodes(registry);
    // The arithmetic colour functions register one key per call, which lets the list spread them
    // out: "colorfn.mul.1" and "colorfn.mul.4" come here, "colorfn.add.1" and "colorfn.add.4"
    // after the colour maps, and the ".in" forms only after the colour constants. A single call
    // for the whole arithmetic header could not reproduce this order.
    registerColorMultiplySingleNode(registry);
    registerColorMultiplyMultiNode(registry);
    registerColorMap1dNode(registry);
    registerColorMap3dNode(registry);
    registerPostColorMap1dNode(registry);
    registerPostColorMap3dNode(registry);
    registerColorAddSingleNode(registry);
    registerColorAddMultiNode(registry);
    registerColorInvertNode(registry);
    registerColorClampSingleNode(registry);
    registerColorClampMultiNode(registry);
    // "colorfn.expose" is registered ahead of "colorfn.pow", the reverse of their declarations in
    // the arithmetic header. The order of these calls decides, not the order in the header.
    registerColorExposeNode(registry);
    registerColorPowerNode(registry);
    registerColorSqueezeNodes(registry);
    registerColorBlendSingleNode(registry);
    registerColorBlendMultiNode(registry);
    registerColorCurveNodes(registry);
    registerHslConversionNodes(registry);
    registerColorSelectSingleNode(registry);
    registerColorSelectMultiNode(registry);
    registerColorConstantNodes(registry);
    // Here multiply precedes add, as it does for the ".1" and ".4" forms above. These two nodes
    // take a list of inputs and have no operand property.
    registerColorMultiplyInputNode(registry);
    registerColorAddInputNode(registry);
    registerXyzConversionNodes(registry);
    registerLabConversionNodes(registry);
    // One call can register several node classes: this one adds "colorfn.balance", ".2", ".3" and
    // ".4", in that order. The number of calls in the list is therefore not the number of keys in
    // the registry.
    registerColorBalanceNodes(registry);
    registerSceneShaderNode(registry);
    registerAmbientMapScaleNode(registry);
    registerPerlinNoise2dNode(registry);
    registerPerlinPlasma2dNode(registry);
    registerPerlinTurbulence2dNode(registry);
    registerPerlinNoise2dAnimNode(registry);
    registerPerlinPlasma2dAnimNode(registry);
    registerPerlinTurbulence2dAnimNode(registry);
    // The 3d radial map is registered here and its 1d counterpart thirty calls later, unlike the
    // plain and post colour maps, whose 1d call comes directly before the 3d one.
    registerRadialColorMap3dNode(registry);
    registerManualReflectNode(registry);
    registerReflectionBarrierNode(registry);
    registerKymReflectNode(registry);
    registerCubeMapBarrierNode(registry);
    registerSimpleProgressNode(registry);
    registerNoise1dNode(registry);
    registerStaticNode(registry);
    registerSceneFboNode(registry);
    registerManualReflectBlurNode(registry);
    registerMatrixOrthoNode(registry);
    registerMatrixPerspexNode(registry);
    registerSceneProjectionNode(registry);
    registerHexFieldNode(registry);
    registerColorGradientNodes(registry);
    registerSceneShaderAdapterNode(registry);
    registerDisableLightsNode(registry);
    registerSetViewMatrixNode(registry);
    registerSceneShaderSwitchNode(registry);
    registerPixelateNode(registry);
    registerAuxNodes(registry);
    registerKymCameraMatrixNode(registry);
    registerToggleDepthTestNode(registry);
    registerToggleDepthWriteNode(registry);
    registerToggleCullFaceNode(registry);
    // A separate call from registerColorGradientNodes, ten calls earlier in the list, so the nodes
    // registered in between come after the first gradient group and before this one.
    registerColorGradientHdrNodes(registry);
    registerKymVeldBonesNode(registry);
    registerGenericPostProcFullNode(registry);
    registerColorLerpNode(registry);
    registerSpinBlur2Node(registry);
    registerRadialColorMap1dNode(registry);
    registerNoteNode(registry);
    registerNoOpNode(registry);
    registerShadowWindingNode(registry);
    registerSceneColorMaskNode(registry);
    registerEnvMapDrawNode(registry);
    registerCubeFaceMatrixNodes(registry);
    registerPixmapTextureNode(registry);
    // A call appended after this one leaves the relative order of all the existing calls as it is,
    // whereas one inserted higher up runs ahead of those below it. If a call throws, the ones
    // after it do not run and the exception leaves registerAllNodes.
    registerSceneFboWrapNode(registry);
}

// Runs no registration function itself, so it needs no registry and costs next to nothing at
// start-up. Calling it again passes the same pointer.
void installAllNodes() {
    // The hook is set through the class and not through an object, so it can be in place before a
    // registry exists. registerAllNodes is a plain function without captured state, and the
    // registry to fill reaches it only as the argument.
    NodeRegistry::setRegisterAllHook(&registerAllNodes);
}

} // namespace Kyed::Effect
