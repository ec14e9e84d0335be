/*
 * Supplies the strings and limits of one fixed driver and puts them in force for the lifetime of a
 * ReferenceDriverPose. The strings go through GlFeatureOverride, which derives versions, extension
 * flags and quirk from them, while the limits are swapped with the ones in force. Both are in
 * place before the constructor may load entry points, because that loading asks for the OpenGL
 * version. Destruction undoes both, so nested poses must end in the reverse order of their
 * creation.
 */
#include "gfx/binding/reference_driver.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_entry_points.h"

namespace Ky {

namespace {

// Read from Mesa 22.3.6 (LLVM 15.0.6, renderer "llvmpipe (LLVM 15.0.6, 256 bits)") on a
// compatibility context under Xvfb, in the order of the feature table.
const char* const referenceExtensions =
    "GL_3DFX_texture_compression_FXT1 GL_AMD_conservative_depth GL_AMD_draw_buffers_blend "
    "GL_AMD_seamless_cubemap_per_texture GL_AMD_shader_stencil_export GL_AMD_texture_texture4 "
    "GL_ARB_blend_func_extended GL_ARB_color_buffer_float GL_ARB_compatibility GL_ARB_copy_buffer "
    "GL_ARB_debug_output GL_ARB_depth_buffer_float GL_ARB_depth_clamp GL_ARB_depth_texture "
    "GL_ARB_draw_buffers GL_ARB_draw_buffers_blend GL_ARB_draw_elements_base_vertex "
    "GL_ARB_draw_indirect GL_ARB_draw_instanced GL_ARB_ES2_compatibility "
    "GL_ARB_explicit_attrib_location GL_ARB_fragment_coord_conventions GL_ARB_fragment_program "
    "GL_ARB_fragment_program_shadow GL_ARB_fragment_shader GL_ARB_framebuffer_object "
    "GL_ARB_framebuffer_sRGB GL_ARB_get_program_binary GL_ARB_gpu_shader5 GL_ARB_gpu_shader_fp64 "
    "GL_ARB_half_float_pixel GL_ARB_half_float_vertex GL_ARB_instanced_arrays "
    "GL_ARB_map_buffer_range GL_ARB_multisample GL_ARB_multitexture GL_ARB_occlusion_query "
    "GL_ARB_occlusion_query2 GL_ARB_pixel_buffer_object GL_ARB_point_parameters "
    "GL_ARB_point_sprite GL_ARB_provoking_vertex GL_ARB_robustness GL_ARB_sampler_objects "
    "GL_ARB_sample_shading GL_ARB_seamless_cube_map GL_ARB_separate_shader_objects "
    "GL_ARB_shader_bit_encoding GL_ARB_shader_objects GL_ARB_shader_precision "
    "GL_ARB_shader_stencil_export GL_ARB_shader_subroutine GL_ARB_shader_texture_lod "
    "GL_ARB_shading_language_100 GL_ARB_shading_language_include GL_ARB_shadow GL_ARB_sync "
    "GL_ARB_tessellation_shader GL_ARB_texture_border_clamp GL_ARB_texture_buffer_object "
    "GL_ARB_texture_buffer_object_rgb32 GL_ARB_texture_compression "
    "GL_ARB_texture_compression_bptc GL_ARB_texture_compression_rgtc GL_ARB_texture_cube_map "
    "GL_ARB_texture_cube_map_array GL_ARB_texture_env_add GL_ARB_texture_env_combine "
    "GL_ARB_texture_env_crossbar GL_ARB_texture_env_dot3 GL_ARB_texture_float "
    "GL_ARB_texture_gather GL_ARB_texture_mirrored_repeat GL_ARB_texture_multisample "
    "GL_ARB_texture_non_power_of_two GL_ARB_texture_query_lod GL_ARB_texture_rectangle "
    "GL_ARB_texture_rg GL_ARB_texture_rgb10_a2ui GL_ARB_texture_swizzle GL_ARB_timer_query "
    "GL_ARB_transform_feedback2 GL_ARB_transform_feedback3 GL_ARB_transpose_matrix "
    "GL_ARB_uniform_buffer_object GL_ARB_vertex_array_bgra GL_ARB_vertex_array_object "
    "GL_ARB_vertex_attrib_64bit GL_ARB_vertex_buffer_object GL_ARB_vertex_program "
    "GL_ARB_vertex_shader GL_ARB_vertex_type_2_10_10_10_rev GL_ARB_viewport_array "
    "GL_ARB_window_pos GL_ARB_internalformat_query GL_ARB_internalformat_query2 "
    "GL_ATI_draw_buffers GL_ATI_fragment_shader GL_ATI_separate_stencil "
    "GL_ATI_texture_env_combine3 GL_ATI_texture_float GL_ATI_texture_mirror_once GL_EXT_abgr "
    "GL_EXT_bgra GL_EXT_blend_color GL_EXT_blend_equation_separate GL_EXT_blend_func_separate "
    "GL_EXT_blend_minmax GL_EXT_blend_subtract GL_EXT_compiled_vertex_array GL_EXT_copy_texture "
    "GL_EXT_direct_state_access GL_EXT_draw_buffers2 GL_EXT_draw_instanced "
    "GL_EXT_draw_range_elements GL_EXT_fog_coord GL_EXT_framebuffer_blit "
    "GL_EXT_framebuffer_multisample GL_EXT_framebuffer_object GL_EXT_framebuffer_sRGB "
    "GL_EXT_gpu_program_parameters GL_EXT_gpu_shader4 GL_EXT_multi_draw_arrays "
    "GL_EXT_packed_depth_stencil GL_EXT_packed_float GL_EXT_packed_pixels "
    "GL_EXT_pixel_buffer_object GL_EXT_point_parameters GL_EXT_provoking_vertex "
    "GL_EXT_rescale_normal GL_EXT_secondary_color GL_EXT_separate_specular_color "
    "GL_EXT_shadow_funcs GL_EXT_stencil_two_side GL_EXT_stencil_wrap GL_EXT_subtexture "
    "GL_EXT_texture GL_EXT_texture3D GL_EXT_texture_array GL_EXT_texture_buffer_object "
    "GL_EXT_texture_compression_dxt1 GL_EXT_texture_compression_latc "
    "GL_EXT_texture_compression_rgtc GL_EXT_texture_compression_s3tc GL_EXT_texture_env_add "
    "GL_EXT_texture_env_combine GL_EXT_texture_env_dot3 GL_EXT_texture_filter_anisotropic "
    "GL_EXT_texture_integer GL_EXT_texture_lod_bias GL_EXT_texture_mirror_clamp "
    "GL_EXT_texture_object GL_EXT_texture_shared_exponent GL_EXT_texture_snorm "
    "GL_EXT_texture_sRGB GL_EXT_texture_sRGB_decode GL_EXT_texture_swizzle GL_EXT_timer_query "
    "GL_EXT_transform_feedback GL_EXT_vertex_array GL_EXT_vertex_array_bgra "
    "GL_EXT_vertex_attrib_64bit GL_IBM_multimode_draw_arrays GL_IBM_rasterpos_clip "
    "GL_IBM_texture_mirrored_repeat GL_MESA_pack_invert GL_MESA_window_pos GL_MESA_ycbcr_texture "
    "GL_NV_blend_square GL_NV_conditional_render GL_NV_copy_depth_to_color GL_NV_copy_image "
    "GL_NV_depth_clamp GL_NV_fog_distance GL_NV_half_float GL_NV_light_max_exponent "
    "GL_NV_packed_depth_stencil GL_NV_primitive_restart GL_NV_texgen_reflection "
    "GL_NV_texture_barrier GL_NV_texture_env_combine4 GL_NV_texture_rectangle GL_OES_read_format "
    "GL_S3_s3tc GL_SGIS_generate_mipmap GL_SGIS_texture_border_clamp GL_SGIS_texture_edge_clamp "
    "GL_SGIS_texture_lod GL_SUN_multi_draw_arrays GL_ARB_texture_storage";

} // namespace

GlStrings referenceDriverStrings() {
    // hasVendor keeps its default of true, so the vendor text takes part in choosing the driver
    // quirk.
    GlStrings strings;
    // Parses as 4.5.0, since reading stops at the parenthesis. The word "Mesa" in it selects
    // driver quirk 1, so hasSrgbFramebuffer answers false although the framebuffer_sRGB extensions
    // are listed; hasSrgbTextures can still be true through its OpenGL 2.1 branch.
    strings.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
    strings.vendor = "Mesa/X.org";
    // Read as major 4 and minor 50, not 5, so comparisons with this GLSL version need two-digit
    // minors such as 30 or 50.
    strings.shadingLanguageVersion = "4.50";
    // The pieces of the literal join into one text, so the blank ending each piece must stay:
    // without it two names would fuse into one word and neither flag would be set. The order of
    // the names has no effect on the flags.
    strings.extensions = referenceExtensions;
    return strings;
}

// These values are fixed and are not derived from the strings above, so a change of the posed
// driver has to be made in both functions. Counts that index the state cache's arrays must stay
// within the sizes in gl_limits.h.
GlLimits referenceDriverLimits() {
    GlLimits limits;
    // GL_MAX_TEXTURE_COORDS 8 and GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS 192, capped at 8.
    limits.textureUnitCount = 8;
    // Below the array size glMaxVertexAttribs (32), so no cap applies here.
    limits.vertexAttribCount = 16;
    // Exactly glMaxLights, the largest count that the per-light arrays can hold.
    limits.lightCount = 8;
    limits.stencilBits = 0;
    limits.sampleCount = 4;
    limits.maxVertexTextureImageUnits = 32;
    // Counted in single components: 16384 of them hold 4096 four-component vectors.
    limits.maxVertexUniformComponents = 16384;
    limits.maxFragmentUniformComponents = 16384;
    // Counted in single floats as well, so 128 make 32 four-component vectors.
    limits.maxVaryingFloats = 128;
    limits.maxColorAttachments = 8;
    limits.maxAnisotropy = 16.0f;
    limits.maxProjectionStackDepth = 32;
    limits.maxModelviewStackDepth = 32;
    limits.maxTextureStackDepth = 10;
    limits.maxTextureSize = 16384;
    limits.maxCubeMapTextureSize = 16384;
    limits.maxRenderbufferSize = 16384;
    limits.maxTexture3dSize = 2048;
    return limits;
}

// The members are initialised in their order of declaration: constructing features_ already puts
// the feature override in force, and limits_ holds the reference limits only until the exchange in
// the body.
ReferenceDriverPose::ReferenceDriverPose()
    : features_(referenceDriverStrings()), limits_(referenceDriverLimits()) {
    // Swaps the two sets: the reference limits come into force and limits_ keeps the former ones
    // for the destructor. If loading follows, glVersion answers 4.5 from the override, so the
    // lookup of ARB buffer names for contexts below 1.5 does not take place.
    exchangeGlLimits(limits_);
    // Posed as a driver of OpenGL 4.5, code calls the functions it offers. Entry points that no
    // context has loaded yet are resolved now: without a current context the GL library hands
    // out its dispatch stubs, which do nothing and return zero, so a node that reaches GL while
    // posed (a fuzzed project naming a shader file) calls no null pointer.
    if (KyGl::glCreateShader == nullptr)
        loadGlEntryPoints(resolveGlProc);
}

// The body runs before the members are destroyed, so the limits return first and the former
// feature override after them, when features_ is destroyed.
ReferenceDriverPose::~ReferenceDriverPose() {
    // The same exchange in the other direction: limits_ gives back what it saved and receives the
    // posed limits, which are then dropped.
    exchangeGlLimits(limits_);
}

} // namespace Ky
