/*
 * Checks node registration against one hand-written table that pairs each family's registration
 * function with the keys it should add and the key its nodes report. The first three tests read
 * that table: family by family in a fresh registry, then all families at once through
 * registerAllNodes, then by creating a node for each key. The last two leave the table aside and
 * test installAllNodes with the process-wide registry, once in this process and once in a child
 * process that starts without a registry. Order counts throughout, since keys are compared as
 * sequences, and every test sets up the reference driver before it registers anything.
 */
#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node.h"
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
#include "effect/nodes/all/register_all_nodes.h"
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
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace register_all_nodes_test {

using namespace Kyed::Effect;

namespace {

// A registered key and the key its node is saved under: the key itself unless given (an older
// key, or a class whose current key differs).
struct Key {
    // Left implicit so that a bare literal in the table turns into a Key. With the std::string
    // constructor alone, "fbo" would need two user-defined conversions, which the language does
    // not allow, and the short entries would not compile. Inside the initialisers both names mean
    // the parameters, not the members, so the fallback picks between two pointers: "fbo" gives key
    // and typeKey "fbo", while {"tex-1d", "tex.1d"} keeps the two apart.
    Key(const char* key, const char* typeKey = nullptr)
        : key(key), typeKey(typeKey != nullptr ? typeKey : key) {}
    // Serves keys built at run time, as countKeys does; a std::string does not convert to const
    // char*, so such a pair can only land here. The second argument has no default, so a lone
    // std::string does not turn into a Key. Pairs of literals still choose the other constructor,
    // which needs no conversion to std::string.
    Key(std::string key, std::string typeKey) : key(std::move(key)), typeKey(std::move(typeKey)) {}
    // The name looked up with create and expected at this position in the registry's key list.
    std::string key;
    // What the created node must answer from typeKey(). Several keys may share one: "hdr2",
    // "hdr.3.2" and "hdr.3.3" all expect "hdr.3.2", and "link-shader" and "link-program" both
    // expect "link.shader.program".
    std::string typeKey;
};

// One row of the table. A new registration function needs a row at the same place that
// registerAllNodes calls it; a row that is missing or out of place fails the test of the whole
// sequence, even when the family's own keys are right.
struct Family {
    // Only the address is stored, so building the table registers nothing. The tests decide when
    // to call it and which registry receives the nodes.
    void (*registerNodes)(NodeRegistry&);
    // Older and current keys stand in whatever order the function adds them, with no common rule:
    // "tex-seq" comes before "tex.seq", but "lt.pt" comes before "sg-pt.light". Sorting or
    // regrouping a list for looks would break the comparisons.
    std::vector<Key> keys; // in registration order
};

// Declared ahead of the table because the table's initialiser calls it, before main starts. It
// works from its arguments alone, so it does not depend on any other global being ready by then.
// The default of 9 has to stay on this declaration, as the definition further down may not repeat
// it.
std::vector<Key> countKeys(const char* plain, int most = 9);

// Every registration function in the order registerAllNodes calls it, with the keys it registers
// in its own order.
const std::vector<Family> families = {
    {registerFileTextureNodes,
     {{"tex-1d", "tex.1d"},
      {"tex-2d", "tex.2d"},
      {"tex-cube", "tex.cube"},
      "tex.1d",
      "tex.2d",
      "tex.cube"}},
    {registerShaderNodes,
     {"shader.vertex",
      "shader.fragment",
      "shader.link",
      "shader.make",
      {"v-shader", "shader.vertex"},
      {"f-shader", "shader.fragment"},
      {"shader-link", "shader.link"},
      {"shader-make", "shader.make"}}},
    {registerColorSourceNodes, {"color", "color.a", "rgb", "hsv", "rgba", "hsva"}},
    {registerSeqNodes, {"draw-seq", "sg-seq", "matrix-op-seq", "seq.pixel", "seq.pixelscene"}},
    {registerLinkNodes,
     {{"link-draw", "link.draw"},
      {"link-tex", "link.tex"},
      "link-color",
      {"link-v-shader", "link.shader.vertex"},
      {"link-f-shader", "link.shader.fragment"},
      {"link-shader", "link.shader.program"},
      {"link-program", "link.shader.program"},
      {"link-matrix-op", "link.matrix"},
      {"link-scene", "link.scene"},
      "link-mesh",
      {"link-colorfn", "link.colorfn"},
      {"link-sceneshader", "link.shader.scene"},
      {"link-scenefbo", "link.scenefbo"},
      {"link-pixel", "link.pixel"},
      {"link-pixelscene", "link.pixelscene"},
      "link.draw",
      "link.tex",
      "link.shader.vertex",
      "link.shader.fragment",
      "link.shader.program",
      "link.matrix",
      "link.scene",
      "link.colorfn",
      "link.shader.scene",
      "link.scenefbo",
      "link.pixel",
      "link.pixelscene",
      {"link-tex-1d", "link.tex.1d"},
      "link.tex.1d",
      {"link-tex-2d", "link.tex.2d"},
      "link.tex.2d",
      {"link-tex-3d", "link.tex.3d"},
      "link.tex.3d",
      {"link-tex-Cube", "link.tex.Cube"},
      "link.tex.Cube"}},
    {registerClearNodes, {"clear2", "clear.vector"}},
    {registerOldClearNode, {"clear"}},
    {registerFboNode, {"fbo"}},
    {registerFboFullNode, {"fbo.full"}},
    {registerTexFanNode, {"texfan"}},
    {registerKnotNode, {"knot"}},
    {registerSwitchNodes,
     {"switch", "switch.scene", "switch.matrix", "switch.pixel", "switch.pixelscene",
      "switch.colorfn", "switch.tex2d"}},
    {registerToggleNodes,
     {{"toggle", "toggle.draw"},
      "toggle.draw",
      "toggle.scene",
      "toggle.matrix",
      "toggle.pixel",
      "toggle.pixelscene"}},
    {registerBlurNodes, {{"blur", "blur.gauss"}, "blur.box", "blur.gauss"}},
    {registerFullBlurNodes,
     {{"blur.full", "blur.full.gauss"},
      {"blur.box.full", "blur.full.box"},
      "blur.full.gauss",
      "blur.full.box"}},
    {registerColorMaskNode, {{"color mask", "color-mask"}, "color-mask"}},
    {registerMatrixApplyNode, {{"matrix-op-apply", "matrix.apply"}, "matrix.apply"}},
    {registerRotateOpNodes,
     {"matrix.rotate",
      {"matrix-op-rotate", "matrix.rotate"},
      "matrix.rotate.x",
      {"matrix-op-rotate-x", "matrix.rotate.x"},
      "matrix.rotate.y",
      {"matrix-op-rotate-y", "matrix.rotate.y"},
      "matrix.rotate.z",
      {"matrix-op-rotate-z", "matrix.rotate.z"},
      "matrix.rotate.xyz",
      {"matrix-op-rotate-xyz", "matrix.rotate.xyz"},
      "matrix.rotate.zyx",
      {"matrix-op-rotate-zyx", "matrix.rotate.zyx"}}},
    {registerOriginRotateOpNodes,
     {"rotate.origin", "rotate.origin.x", "rotate.origin.y", "rotate.origin.z"}},
    {registerScaleOpNodes,
     {{"matrix-op-scale", "matrix.scale"},
      {"matrix-op-scale-x", "matrix.scale.x"},
      {"matrix-op-scale-y", "matrix.scale.y"},
      {"matrix-op-scale-z", "matrix.scale.z"},
      {"matrix-op-scale-u", "matrix.scale.uniform"},
      "matrix.scale",
      "matrix.scale.x",
      "matrix.scale.y",
      "matrix.scale.z",
      "matrix.scale.uniform"}},
    {registerTranslateOpNodes,
     {{"matrix-op-xlate", "matrix.xlate"},
      {"matrix-op-xlate-x", "matrix.xlate.x"},
      {"matrix-op-xlate-y", "matrix.xlate.y"},
      {"matrix-op-xlate-z", "matrix.xlate.z"},
      "matrix.xlate",
      "matrix.xlate.x",
      "matrix.xlate.y",
      "matrix.xlate.z"}},
    {registerIdentityOpNode, {{"matrix-op-id", "matrix.id"}, "matrix.id"}},
    {registerMultiplyOpNode, {"matrix-op-mult"}},
    {registerSgOrthoNode, {"sg-ortho"}},
    {registerSgPerspectiveNode, {"sg-perspex"}},
    {registerPointLightNode, {"lt.pt", {"sg-pt.light", "lt.pt"}}},
    {registerVariancePointLightNode, {"lt.pt.variance", {"sg-ptlight-v", "lt.pt.variance"}}},
    {registerProjectorPointLightNode, {"lt.proj.shadow", {"sg-ptlight-proj", "lt.proj.shadow"}}},
    {registerVarianceProjectorPointLightNode,
     {{"sg-ptlight-proj-v", "lt.proj.variance"}, "lt.proj.variance"}},
    {registerDirectionalLightNode, {"lt.dir", {"sg-dir.light", "lt.dir"}}},
    {registerShadowMapDirLightNode, {"lt.dir.shadow", {"sg-dir.light-sm", "lt.dir.shadow"}}},
    {registerVarianceDirLightNode, {"lt.dir.variance", {"sg-dir.light-v", "lt.dir.variance"}}},
    {registerSpotLightNode, {"lt.spot", {"sg-spotlight", "lt.spot"}}},
    {registerShadowMapSpotLightNode, {"lt.spot.shadow", {"sg-spotlight-sm", "lt.spot.shadow"}}},
    {registerVarianceSpotLightNode, {"lt.spot.variance", {"sg-spotlight-v", "lt.spot.variance"}}},
    {registerAmbientLightNode, {"lt.ambient", {"sg.lt.amb", "lt.ambient"}}},
    {registerPerlinNoise3dNode, {{"perlin-noise3d", "perlin.noise.3d"}, "perlin.noise.3d"}},
    {registerPerlinTurbulence3dNode, {{"perlin-turb3d", "perlin.turb.3d"}, "perlin.turb.3d"}},
    {registerPerlinPlasma3dNode, {{"perlin-plasma3d", "perlin.plasma.3d"}, "perlin.plasma.3d"}},
    {registerLoadStoreTextureNodes,
     {"store-texture",
      "load-texture",
      {"tex.store", "store-texture"},
      {"tex.load", "load-texture"},
      "store.scenefbo",
      "load.scenefbo",
      "store-texture-1d",
      "load-texture-1d",
      {"tex.store.1d", "store-texture-1d"},
      {"tex.load.1d", "load-texture-1d"},
      "store-texture-2d",
      "load-texture-2d",
      {"tex.store.2d", "store-texture-2d"},
      {"tex.load.2d", "load-texture-2d"},
      "store-texture-3d",
      "load-texture-3d",
      {"tex.store.3d", "store-texture-3d"},
      {"tex.load.3d", "load-texture-3d"},
      "store-texture-Cube",
      "load-texture-Cube",
      {"tex.store.Cube", "store-texture-Cube"},
      {"tex.load.Cube", "load-texture-Cube"}}},
    {registerKymSceneNode, {"kym-scene"}},
    {registerKymCameraNode, {"kym-camera"}},
    {registerKymLightNode, {"kym.lt", {"kym-light", "kym.lt"}}},
    {registerKymShadowMapLightNode, {"kym.lt.shadow", {"kym-light-shd", "kym.lt.shadow"}}},
    {registerSkyBoxNode, {"skybox", {"sg-skybox", "skybox"}}},
    {registerTextureSequenceNode, {{"tex-seq", "tex.seq"}, "tex.seq"}},
    {registerBlendedTextureSequenceNode, {{"tex-seq.blend", "tex.seq.blend"}, "tex.seq.blend"}},
    {registerHdrNodes,
     {"hdr-switch",
      {"hdr2", "hdr.3.2"},
      "hdr.3.2",
      "hdr.4.2",
      "hdr.5.2",
      {"hdr.3.3", "hdr.3.2"},
      {"hdr.4.3", "hdr.4.2"},
      {"hdr.5.3", "hdr.5.2"}}},
    {registerTheoraNode, {"theora"}},
    {registerBlendedTheoraNode, {"theora.blend"}},
    {registerKymObjectMatrixNode, {{"matrix-op-kym", "matrix.kym.obj"}, "matrix.kym.obj"}},
    {registerInvertMatrixNodes,
     {{"mx-invert", "matrix.invert.ortho"}, "matrix.invert.ortho", "matrix.invert.affine"}},
    {registerEnvMapNode, {"envmap"}},
    {registerCubeBlurNodes,
     {{"blur.cube", "blur.cube.gauss"},
      {"blur.box.cube", "blur.cube.box"},
      "blur.cube.gauss",
      "blur.cube.box"}},
    {registerKymMaterialModifierNodes,
     {"kym.amb", "kym.diff", "kym.spec", "kym.emit", "kym.shiny", "kym.shader", "kym.alpha",
      "kym.bump", "kym.flec.c", "kym.flec.s", "kym.flec", "kym.frac.c", "kym.frac",
      "kym.frac.r"}},
    {registerFocalBlurNodes, {"blur.focus.gauss", "blur.focus.box"}},
    {registerMetaBallsNode, countKeys("metaballs", 10)},
    {registerVariancePointRayNode, {"ray.pt2"}},
    {registerSpotProjectorRayNode, {"ray.proj2"}},
    {registerKymVeldWarpNode, {"kym.veld.warp"}},
    {registerFogNode, {"fog"}},
    {registerTwistShinyNode, {{"twist.shiny", "twist-shiny"}, "twist-shiny"}},
    {registerFadeNode, {"fade"}},
    {registerHsvConversionNodes, {"colorfn.hsv", "colorfn.hsv.rgb"}},
    {registerColorMultiplySingleNode, {"colorfn.mul.1"}},
    {registerColorMultiplyMultiNode, {"colorfn.mul.4"}},
    {registerColorMap1dNode, {"colorfn.map.1"}},
    {registerColorMap3dNode, {"colorfn.map.3"}},
    {registerPostColorMap1dNode, {"post.colormap.1"}},
    {registerPostColorMap3dNode, {"post.colormap.3"}},
    {registerColorAddSingleNode, {"colorfn.add.1"}},
    {registerColorAddMultiNode, {"colorfn.add.4"}},
    {registerColorInvertNode, {"colorfn.invert"}},
    {registerColorClampSingleNode, {"colorfn.clamp.1"}},
    {registerColorClampMultiNode, {"colorfn.clamp.4"}},
    {registerColorExposeNode, {"colorfn.expose"}},
    {registerColorPowerNode, {"colorfn.pow"}},
    {registerColorSqueezeNodes, {"colorfn.squeeze", "colorfn.squeeze.s"}},
    {registerColorBlendSingleNode, {"colorfn.blend.1"}},
    {registerColorBlendMultiNode, {"colorfn.blend.4"}},
    {registerColorCurveNodes, countKeys("colorfn.curve")},
    {registerHslConversionNodes, {"colorfn.hsl", "colorfn.hsl.rgb"}},
    {registerColorSelectSingleNode, {"colorfn.select.1"}},
    {registerColorSelectMultiNode, {"colorfn.select.m"}},
    {registerColorConstantNodes, {"colorfn.const", "colorfn.const.4", "colorfn.const.1"}},
    {registerColorMultiplyInputNode, {"colorfn.mul.in"}},
    {registerColorAddInputNode, {"colorfn.add.in"}},
    {registerXyzConversionNodes, {"colorfn.xyz", "colorfn.xyz.rgb"}},
    {registerLabConversionNodes,
     {"colorfn.xyz.lab", "colorfn.lab.xyz", "colorfn.rgb.lab", "colorfn.lab.rgb"}},
    {registerColorBalanceNodes,
     {"colorfn.balance", "colorfn.balance.2", "colorfn.balance.3", "colorfn.balance.4"}},
    {registerSceneShaderNode, {"shader.scene.patch", {"shader.scene", "shader.scene.patch"}}},
    {registerAmbientMapScaleNode, {"amb-map-scale", {"amb.map.scale", "amb-map-scale"}}},
    {registerPerlinNoise2dNode, {{"perlin-noise2d", "perlin.noise.2d"}, "perlin.noise.2d"}},
    {registerPerlinPlasma2dNode, {{"perlin-plasma2d", "perlin.plasma.2d"}, "perlin.plasma.2d"}},
    {registerPerlinTurbulence2dNode, {{"perlin-turb2d", "perlin.turb.2d"}, "perlin.turb.2d"}},
    {registerPerlinNoise2dAnimNode,
     {{"perlin-anim-noise2d", "perlin.noise.2d.anim"}, "perlin.noise.2d.anim"}},
    {registerPerlinPlasma2dAnimNode,
     {{"perlin-anim-plasma2d", "perlin.plasma.2d.anim"}, "perlin.plasma.2d.anim"}},
    {registerPerlinTurbulence2dAnimNode,
     {{"perlin-anim-turb2d", "perlin.turb.2d.anim"}, "perlin.turb.2d.anim"}},
    {registerRadialColorMap3dNode, {"post.colormap.3.radial"}},
    {registerManualReflectNode, {"reflect.test"}},
    {registerReflectionBarrierNode, {"bar.refl"}},
    {registerKymReflectNode, {"reflect.kym"}},
    {registerCubeMapBarrierNode, {"bar.envmap"}},
    {registerSimpleProgressNode, {"progress.simple"}},
    {registerNoise1dNode, {"noise.1d"}},
    {registerStaticNode, {"static"}},
    {registerSceneFboNode, {"fbo.scene"}},
    {registerManualReflectBlurNode, {"reflect.blur"}},
    {registerMatrixOrthoNode, {"matrix.ortho"}},
    {registerMatrixPerspexNode, {"matrix.perspex"}},
    {registerSceneProjectionNode, {"project", {"sg.project", "project"}}},
    {registerHexFieldNode, {"hexfield"}},
    {registerColorGradientNodes, countKeys("colorfn.gradient")},
    {registerSceneShaderAdapterNode, {"shader.to-scene", {"shader.to.scene", "shader.to-scene"}}},
    {registerDisableLightsNode, {"lt.off"}},
    {registerSetViewMatrixNode, {"set-view", {"sg.set-view", "set-view"}}},
    {registerSceneShaderSwitchNode, {"switch.sceneshader"}},
    {registerPixelateNode, {"pixelate"}},
    {registerAuxNodes, {{"extract.depth", "aux.tex.2d"}, "aux.tex.2d", "aux.matrix", "aux.draw"}},
    {registerKymCameraMatrixNode, {"matrix.kym.camera"}},
    {registerToggleDepthTestNode, {"toggle-depth-test"}},
    {registerToggleDepthWriteNode, {"toggle-depth-write"}},
    {registerToggleCullFaceNode, {"toggle-cull-face"}},
    {registerColorGradientHdrNodes, countKeys("colorfn.gradient.hdr")},
    {registerKymVeldBonesNode, {"kym.veld.bones"}},
    {registerGenericPostProcFullNode, {"post.full"}},
    {registerColorLerpNode, {"colorfn.lerp"}},
    {registerSpinBlur2Node, {"spin2"}},
    {registerRadialColorMap1dNode, {"post.colormap.1.radial"}},
    {registerNoteNode, {"note"}},
    {registerNoOpNode, {"no-op"}},
    {registerShadowWindingNode, {"shd-winding"}},
    {registerSceneColorMaskNode, {"color-mask.scene"}},
    {registerEnvMapDrawNode, {"envmap.draw"}},
    {registerCubeFaceMatrixNodes,
     {"cube.px", "cube.nx", "cube.py", "cube.ny", "cube.pz", "cube.nz"}},
    {registerPixmapTextureNode, {"pixmap"}},
    {registerSceneFboWrapNode, {"fbo.scene.wrap"}},
};

// The plain key of a family with a variant per count (of points, of balls), then its keys for 2 to
// most, all saved under the plain key.
std::vector<Key> countKeys(const char* plain, int most) {
    // The single pointer becomes one Key through the implicit constructor, with the plain name as
    // its own saved key. If most is below 2 the loop adds nothing and this is the whole result.
    std::vector<Key> keys = {plain};
    // Both ends are included and the plain key stands in for a count of one, so the result has
    // most entries for any most of at least 1. countKeys("metaballs", 10) gives "metaballs",
    // "metaballs.2" and so on up to "metaballs.10", ten keys; the default of 9 ends
    // "colorfn.curve" at "colorfn.curve.9". The order is numeric, so "metaballs.10" comes last
    // rather than after the plain key as a text sort would put it.
    for (int n = 2; n <= most; ++n)
        keys.push_back({std::string(plain) + "." + std::to_string(n), plain});
    return keys;
}

// Drops the saved keys to give a list that can be compared with NodeRegistry::keys(). It neither
// sorts nor merges, so order and repeats in the table reach the comparison unchanged.
std::vector<std::string> keysOf(const std::vector<Key>& keys) {
    std::vector<std::string> result;
    for (const Key& key : keys)
        result.push_back(key.key);
    return result;
}

// Pins down each registration function by itself, so that a wrong key is reported against its own
// family rather than somewhere in one long list. The pose is built before the loop and stays alive
// until the test ends, which covers the registration calls of all families.
TEST(RegisterAllNodes, EachFamilyRegistersItsKeysInItsOrder) {
    // Families that register only on some drivers find the reference driver's features.
    const Ky::ReferenceDriverPose pose;
    // An index is used instead of a range loop because the failure message prints it. It counts
    // rows of the table from 0, so "family 0" is registerFileTextureNodes with its six keys.
    for (std::size_t i = 0; i < families.size(); ++i) {
        // Has to be new on each pass. A registry kept across passes would still hold the keys of
        // the earlier families, and the comparison would fail from the second row on.
        NodeRegistry registry;
        families[i].registerNodes(registry);
        // Comparing whole sequences catches a missing key, an extra one and two that changed
        // places. A mismatch does not stop the loop, so one run reports all the families that
        // differ.
        EXPECT_EQ(registry.keys(), keysOf(families[i].keys)) << "family " << i;
    }
}

// Covers what the test by family cannot see: whether registerAllNodes calls every function in the
// table, calls none beyond it that adds keys, and keeps their order. Two swapped calls fail here
// while each family still passes alone.
TEST(RegisterAllNodes, RegistersTheFamiliesInTheirOrder) {
    const Ky::ReferenceDriverPose pose;
    // The table flattened row by row. Nothing is merged, so a key listed in two families would be
    // expected twice.
    std::vector<std::string> expected;
    for (const Family& family : families) {
        const std::vector<std::string> keys = keysOf(family.keys);
        expected.insert(expected.end(), keys.begin(), keys.end());
    }
    // Starts empty and is filled by the single call below, independent of the process-wide
    // registry, so the result does not depend on which tests ran earlier.
    NodeRegistry registry;
    registerAllNodes(registry);
    EXPECT_EQ(registry.keys(), expected);
}

// Follows each key from lookup to the node it makes. Creating "tex-1d" must give a node whose
// typeKey() is "tex.1d", and creating "tex.1d" must give the same answer, so a graph that uses an
// older key is saved under the current one. The lookups run against the full registry, with all
// families present together, rather than one family at a time.
TEST(RegisterAllNodes, EveryKeyMakesANodeSavedUnderItsClassKey) {
    // Without a context, creators that check features ask the reference driver.
    const Ky::ReferenceDriverPose pose;
    NodeRegistry registry;
    registerAllNodes(registry);
    for (const Family& family : families) {
        for (const Key& key : family.keys) {
            const auto node = registry.create(key.key);
            // An assertion, since the next line dereferences the node. The first key that makes no
            // node therefore ends the whole test and leaves the later keys unchecked, whereas a
            // wrong saved key is only recorded and the loops go on.
            ASSERT_NE(node, nullptr) << key.key;
            EXPECT_EQ(node->typeKey(), key.typeKey) << key.key;
        }
    }
}

// Works on state that outlives the test: the hook and the process-wide registry stay installed for
// whatever runs later in the same process. That is why the case of a registry made before
// installation cannot simply follow here and is run in a child process instead.
TEST(RegisterAllNodes, InstalledItFillsTheProcessRegistry) {
    const Ky::ReferenceDriverPose pose;
    installAllNodes();
    // The hook must be the very function that the tests above call directly, so what they
    // establish about keys and order also applies to registries filled through it.
    EXPECT_EQ(NodeRegistry::registerAllHook(), &registerAllNodes);
    NodeRegistry& registry = NodeRegistry::instance();
    EXPECT_EQ(&registry, &NodeRegistry::instance());
    // An unknown key is answered with null and not with an exception. The test that creates every
    // key relies on this to recognise a key that was not registered.
    EXPECT_EQ(registry.create("no such node"), nullptr);
    // Compares contents, not identity: make() must yield the same keys in the same order as the
    // shared registry. Keys added twice to the shared one, or lost from it, would show up as a
    // difference.
    EXPECT_EQ(NodeRegistry::make()->keys(), registry.keys());
}

// A process-wide registry made before the families were installed (a benchmark or a tool that
// asks for it first) gets them when they are. The death-test style runs the case in a fresh
// process, where nothing has made the registry or installed a hook yet.
TEST(RegisterAllNodes, InstallingFillsAProcessRegistryMadeBefore) {
    // Must be set before EXPECT_EXIT, which reads the style when it starts the child. A child that
    // was merely forked would inherit this process's memory, including a registry already filled
    // by the preceding test, and emptyBefore would then be false. GoogleTest restores its flags
    // after each test, so the setting does not spread to others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, where a failed expectation would not reach the parent, so the
    // three findings are gathered in variables and returned as the exit code: 0 only if all hold,
    // otherwise 1. The order matters: the reference is taken and the size read before
    // installAllNodes, and the lookup goes through that same reference, which shows that the
    // existing registry was filled and not replaced. Leaving the block without calling std::exit
    // would itself count as a failure.
    EXPECT_EXIT(
        {
            const Ky::ReferenceDriverPose pose;
            NodeRegistry& registry = NodeRegistry::instance();
            const bool emptyBefore = registry.size() == 0;
            installAllNodes();
            const bool made = registry.create("draw-seq") != nullptr;
            const bool onceOnly = [&] {
                // Taken after the first installation, so it is the filled size. Installing again
                // must leave it alone; a second round that appended the families would make it
                // grow.
                const std::size_t size = registry.size();
                installAllNodes();
                return registry.size() == size;
            }();
            std::exit(emptyBefore && made && onceOnly ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace register_all_nodes_test
