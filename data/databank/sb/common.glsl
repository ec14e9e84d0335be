// What the bank's lit stages share: the vertex transform (bones, per-vertex matrices, normal
// scaling), the per-light terms (Blinn-Phong with attenuation and spot cone), the shadow lookups
// (depth maps with their blur kernels, variance maps, projected images) and fog.
//
// A stage defines SB_VERTEX_STAGE or SB_FRAGMENT_STAGE before including this file. The Gouraud
// stages also define SB_PER_VERTEX_LIGHTING: their vertex stage sums every light that needs no
// map lookup, their fragment stage the lights that do (shadowed, variance and projector lights).
//
// Light uniforms follow the bank's names: "sb_ltl" + slot + suffix, reached through SB_LIGHT(l)
// with l the slot name l0..l7, so that sb_lt##l##_color is sb_ltl0_color for slot 0.
//
// Patch points, for shader patches that adapt every bank program (the built-in ones are in
// patch/):
//   insert "declarations"   uniforms and functions of the patch, in both stages, before any
//                           function of this file;
//   insert "model-space"    vertex stages: may move position (vec4) and normal (vec3) in model
//                           space, after bones and per-vertex matrices (shadow passes included);
//   replace "diffuse-term"  the diffuse term of one light: adds to diffuse (vec3) from the
//                           light's strength s (vec3), nl = dot(n, l) and diffuseWeight;
//   insert "surface-color"  lit fragment stages: may change color (vec4) of the lit surface at
//                           eye position p with unit normal n, before reflections and fog.

#if defined(SB_PARALLAX) && !defined(SB_TANGENT_MAP) && !defined(SB_BUMP_MAP)
#error "SB_PARALLAX needs a height from a tangent map or a bump map"
#endif
#if defined(SB_BONES) && (SB_BONES < 1 || SB_BONES > 80)
#error "SB_BONES must lie between 1 and 80"
#endif

// ---- Inputs shared by both stages ------------------------------------------------------------

varying vec3 v_eye_pos;
varying vec3 v_normal;
#ifdef SB_TEXTURE
varying vec2 v_tex_coord;
#endif
#ifdef SB_TANGENT_MAP
varying vec4 v_tangent;
varying vec2 v_tangent_coord;
#endif
#ifdef SB_NORMAL_MAP
varying vec2 v_normal_coord;
#endif
#ifdef SB_BUMP_MAP
varying vec2 v_bump_coord;
#endif
#ifdef SB_AMBIENT_MAP
varying vec2 v_ambient_coord;
#endif
#ifdef SB_ALL_LIGHT_MAP
varying vec2 v_all_light_coord;
#endif
#ifdef SB_REFLECTION_PLANE
varying vec4 v_clip_pos;
#endif

uniform mat4 sb_modelview;
uniform mat4 sb_projection;
uniform mat3 sb_normal_matrix;
uniform mat4 sb_inverse_view;
uniform float sb_normal_scale;
uniform vec4 sb_front_color;
uniform vec3 sb_front_specular;
uniform float sb_front_shininess;
#ifdef SB_TWO_SIDED
uniform vec4 sb_back_color;
uniform vec3 sb_back_specular;
uniform float sb_back_shininess;
#endif

#insert "declarations"

// The direction to the viewer from eye position p.
vec3 sbViewDirection(vec3 p) {
#ifdef SB_LOCAL_VIEWER
    return normalize(-p);
#else
    return vec3(0.0, 0.0, 1.0);
#endif
}

#ifdef SB_LIGHTS
#define SB_LIGHT(l)                                                                                \
    uniform vec3 sb_lt##l##_position;                                                              \
    uniform vec3 sb_lt##l##_color;                                                                 \
    uniform float sb_lt##l##_energy;                                                               \
    uniform float sb_lt##l##_distance;                                                             \
    uniform float sb_lt##l##_linear_attenuation;                                                   \
    uniform float sb_lt##l##_quadratic_attenuation;                                                \
    uniform vec3 sb_lt##l##_spot_direction;                                                        \
    uniform float sb_lt##l##_spot_cos_cutoff;                                                      \
    uniform float sb_lt##l##_spot_exponent;
SB_LIGHTS
#undef SB_LIGHT
#endif

#if defined(SB_VERTEX_SHADOW_DIVIDE) && defined(SB_ORTHO_SHADOW_LIGHTS)
#define SB_LIGHT(l) varying vec3 v_shadow_##l;
SB_ORTHO_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#if defined(SB_VERTEX_SHADOW_DIVIDE) && defined(SB_PERSPEX_SHADOW_LIGHTS)
#define SB_LIGHT(l) varying vec4 v_shadow_##l;
SB_PERSPEX_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#if defined(SB_ORTHO_SHADOW_LIGHTS) || defined(SB_PERSPEX_SHADOW_LIGHTS)
#define SB_LIGHT(l) uniform mat4 sb_lt##l##_shadow_pre;
#ifdef SB_ORTHO_SHADOW_LIGHTS
SB_ORTHO_SHADOW_LIGHTS
#endif
#ifdef SB_PERSPEX_SHADOW_LIGHTS
SB_PERSPEX_SHADOW_LIGHTS
#endif
#undef SB_LIGHT
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l) varying vec2 v_map_coord_##l;
SB_MAP_LIGHTS
#undef SB_LIGHT
#endif

// ---- Per-light terms -------------------------------------------------------------------------

// Distance attenuation: the light keeps its full strength at the source and falls to half at
// `distance` with a linear (or a quadratic) factor of 1: d/(d + lin*r) * d^2/(d^2 + quad*r^2).
float sbAttenuation(float r, float dist, float lin, float quad) {
#ifdef SB_ATTENUATION
    return dist / (dist + lin * r) * (dist * dist) / (dist * dist + quad * r * r);
#else
    return 1.0;
#endif
}

// The spot cone: 0 outside the cut-off, the cosine to the axis raised to the exponent inside. The
// axis points back along the beam, from what the spot lights towards the spot (the lights store
// the negated beam direction).
float sbSpot(vec3 toLight, vec3 axis, float cosCutoff, float exponent) {
    float c = dot(toLight, normalize(axis));
    return c < cosCutoff ? 0.0 : pow(max(c, 0.0), exponent);
}

// Adds the Blinn-Phong diffuse and specular terms of one light (direction to it l, strength s).
void sbBlinnPhong(vec3 n, vec3 v, vec3 l, vec3 s, float shininess, float diffuseWeight,
                  inout vec3 diffuse, inout vec3 specular) {
    float nl = dot(n, l);
#replace "diffuse-term"
    diffuse += s * (diffuseWeight * max(nl, 0.0));
#endpatch
#ifdef SB_SPECULAR
    vec3 h = normalize(l + v);
    float nh = max(dot(n, h), 0.0);
    specular += nl > 0.0 ? s * pow(nh, shininess) : vec3(0.0);
#endif
}

// ---- Shadow lookups (fragment stage) ---------------------------------------------------------

#ifdef SB_FRAGMENT_STAGE

#ifdef SB_SHADOW_LIGHTS
#define SB_LIGHT(l)                                                                                \
    uniform sampler2DShadow sb_lt##l##_depth_map;                                                  \
    uniform float sb_lt##l##_depth_interval;
SB_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_VARIANCE_LIGHTS
#define SB_LIGHT(l)                                                                                \
    uniform sampler2D sb_lt##l##_variance_map;                                                     \
    uniform float sb_lt##l##_min_variance;                                                         \
    uniform float sb_lt##l##_min_p_max;
SB_VARIANCE_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_VARIANCE_CUBE_LIGHTS
#define SB_LIGHT(l)                                                                                \
    uniform samplerCube sb_lt##l##_variance_map;                                                   \
    uniform float sb_lt##l##_min_variance;                                                         \
    uniform float sb_lt##l##_min_p_max;
SB_VARIANCE_CUBE_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_PROJECTOR_LIGHTS
#define SB_LIGHT(l) uniform sampler2D sb_lt##l##_projector_image;
SB_PROJECTOR_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l) uniform sampler2D sb_lt##l##_map;
SB_MAP_LIGHTS
#undef SB_LIGHT
#endif

// Depth-map shading by blur kind: the lit fraction at coordinate c (xy in the map, z the depth)
// with d half a texel of the map. 0: one lookup; 1: four taps half a texel apart; 2: a 3x3 box of
// taps a texel apart; 3: a 4x4 tent of taps a texel apart, weighted 1-3-3-1 on each axis.
float depthShade0(sampler2DShadow map, vec3 c, float d) {
    return shadow2D(map, c).r;
}
float depthShade1(sampler2DShadow map, vec3 c, float d) {
    return 0.25 * (shadow2D(map, c + vec3(-d, -d, 0.0)).r + shadow2D(map, c + vec3(d, -d, 0.0)).r +
                   shadow2D(map, c + vec3(-d, d, 0.0)).r + shadow2D(map, c + vec3(d, d, 0.0)).r);
}
float depthShade2(sampler2DShadow map, vec3 c, float d) {
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x)
            sum += shadow2D(map, c + vec3(float(x) * 2.0 * d, float(y) * 2.0 * d, 0.0)).r;
    }
    return sum / 9.0;
}
float depthShade3(sampler2DShadow map, vec3 c, float d) {
    float weights[4];
    weights[0] = 1.0;
    weights[1] = 3.0;
    weights[2] = 3.0;
    weights[3] = 1.0;
    float sum = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            vec3 offset = vec3(float(2 * x - 3) * d, float(2 * y - 3) * d, 0.0);
            sum += weights[x] * weights[y] * shadow2D(map, c + offset).r;
        }
    }
    return sum / 64.0;
}

// Chebyshev's bound on the lit fraction at measure m from a map texel of mean and mean square,
// with the variance kept above minVariance and the bound's lowest part cut off by minPMax.
float sbVarianceShade(vec2 moments, float m, float minVariance, float minPMax) {
    if (m <= moments.x)
        return 1.0;
    float variance = max(moments.y - moments.x * moments.x, minVariance);
    float d = m - moments.x;
    float pMax = variance / (variance + d * d);
    return clamp((pMax - minPMax) / (1.0 - minPMax), 0.0, 1.0);
}

// A projected image's colour at map coordinates c, w being the clip w of the point (negative
// behind the projector): nothing behind the projector or outside its frustum.
vec3 sbProjected(sampler2D image, vec2 c, float w) {
    if (w <= 0.0)
        return vec3(0.0);
    if (any(lessThan(c, vec2(0.0))) || any(greaterThan(c, vec2(1.0))))
        return vec3(0.0);
    return texture2D(image, c).rgb;
}

#endif // SB_FRAGMENT_STAGE

// ---- The light sum ---------------------------------------------------------------------------

// Whether the stage sums a light that needs a map lookup (1) or one that needs none (0).
#if defined(SB_PER_VERTEX_LIGHTING) && defined(SB_VERTEX_STAGE)
#define SB_SUMS_MAPPED 0.0
#define SB_SUMS_UNMAPPED 1.0
#elif defined(SB_PER_VERTEX_LIGHTING)
#define SB_SUMS_MAPPED 1.0
#define SB_SUMS_UNMAPPED 0.0
#else
#define SB_SUMS_MAPPED 1.0
#define SB_SUMS_UNMAPPED 1.0
#endif

// Sums the lights at eye position p with unit normal n and unit direction v to the viewer into
// diffuse and specular light (each light's colour times energy; materials are applied later).
void sbSumLights(vec3 p, vec3 n, vec3 v, float shininess, out vec3 diffuse, out vec3 specular) {
    diffuse = vec3(0.0);
    specular = vec3(0.0);
#ifdef SB_LIGHTS
    // Per light: its direction, strength, lit fraction, whether its diffuse term comes from the
    // surface (map and specular-only lights give none) and whether it needs a map lookup.
#define SB_LIGHT(l)                                                                                \
    vec3 dir_##l = vec3(0.0);                                                                      \
    vec3 strength_##l = sb_lt##l##_color * sb_lt##l##_energy;                                      \
    float shade_##l = 1.0;                                                                         \
    float surface_##l = 1.0;                                                                       \
    float mapped_##l = 0.0;
    SB_LIGHTS
#undef SB_LIGHT

#ifdef SB_DIR_LIGHTS
#define SB_LIGHT(l) dir_##l = normalize(sb_lt##l##_position);
    SB_DIR_LIGHTS
#undef SB_LIGHT
#endif
#if defined(SB_POINT_LIGHTS) || defined(SB_SPOT_LIGHTS)
#define SB_LIGHT(l)                                                                                \
    {                                                                                              \
        vec3 toLight = sb_lt##l##_position - p;                                                    \
        float r = length(toLight);                                                                 \
        dir_##l = toLight / max(r, 1e-6);                                                          \
        strength_##l *= sbAttenuation(r, sb_lt##l##_distance, sb_lt##l##_linear_attenuation,       \
                                      sb_lt##l##_quadratic_attenuation);                           \
    }
#ifdef SB_POINT_LIGHTS
    SB_POINT_LIGHTS
#endif
#ifdef SB_SPOT_LIGHTS
    SB_SPOT_LIGHTS
#endif
#undef SB_LIGHT
#endif
#ifdef SB_SPOT_LIGHTS
#define SB_LIGHT(l)                                                                                \
    strength_##l *= sbSpot(dir_##l, sb_lt##l##_spot_direction, sb_lt##l##_spot_cos_cutoff,         \
                           sb_lt##l##_spot_exponent);
    SB_SPOT_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l) surface_##l = 0.0;
    SB_MAP_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_SPEC_LIGHTS
#define SB_LIGHT(l) surface_##l = 0.0;
    SB_SPEC_LIGHTS
#undef SB_LIGHT
#endif

    // Lights that need a lookup in a map of their own.
#define SB_LIGHT(l) mapped_##l = 1.0;
#ifdef SB_SHADOW_LIGHTS
    SB_SHADOW_LIGHTS
#endif
#ifdef SB_VARIANCE_LIGHTS
    SB_VARIANCE_LIGHTS
#endif
#ifdef SB_VARIANCE_CUBE_LIGHTS
    SB_VARIANCE_CUBE_LIGHTS
#endif
#ifdef SB_PROJECTOR_LIGHTS
    SB_PROJECTOR_LIGHTS
#endif
#undef SB_LIGHT

#ifdef SB_FRAGMENT_STAGE
    // Shadow-map coordinates: an orthographic map's matrix already ends in map space, with z the
    // map's depth measure; a perspective one ends in the light's clip space, divided here or, with
    // SB_VERTEX_SHADOW_DIVIDE, per vertex (w kept to tell what lies behind the light).
#ifdef SB_ORTHO_SHADOW_LIGHTS
#ifdef SB_VERTEX_SHADOW_DIVIDE
#define SB_LIGHT(l) vec3 coord_##l = v_shadow_##l; float measure_##l = coord_##l.z;
#else
#define SB_LIGHT(l)                                                                                \
    vec3 coord_##l = (sb_lt##l##_shadow_pre * vec4(p, 1.0)).xyz;                                   \
    float measure_##l = coord_##l.z;
#endif
    SB_ORTHO_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_PERSPEX_SHADOW_LIGHTS
#ifdef SB_VERTEX_SHADOW_DIVIDE
#define SB_LIGHT(l) vec3 coord_##l = v_shadow_##l.xyz; float front_##l = v_shadow_##l.w;
#else
#define SB_LIGHT(l)                                                                                \
    vec4 clip_##l = sb_lt##l##_shadow_pre * vec4(p, 1.0);                                          \
    vec3 coord_##l = clip_##l.xyz / clip_##l.w * 0.5 + 0.5;                                        \
    float front_##l = clip_##l.w;
#endif
    SB_PERSPEX_SHADOW_LIGHTS
#undef SB_LIGHT
    // A perspective variance map measures the distance from the light.
#define SB_LIGHT(l) float measure_##l = length(sb_lt##l##_position - p);
    SB_PERSPEX_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_SHADOW_LIGHTS
#define SB_LIGHT(l)                                                                                \
    shade_##l *= SB_LT##l##_DEPTH_BLUR(sb_lt##l##_depth_map, coord_##l,                            \
                                       sb_lt##l##_depth_interval);
    SB_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_VARIANCE_LIGHTS
#define SB_LIGHT(l)                                                                                \
    shade_##l *= sbVarianceShade(texture2D(sb_lt##l##_variance_map, coord_##l.xy).ra,              \
                                 measure_##l, sb_lt##l##_min_variance, sb_lt##l##_min_p_max);
    SB_VARIANCE_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_VARIANCE_CUBE_LIGHTS
#define SB_LIGHT(l)                                                                                \
    {                                                                                              \
        vec3 fromLight = p - sb_lt##l##_position;                                                  \
        shade_##l *= sbVarianceShade(textureCube(sb_lt##l##_variance_map, fromLight).ra,           \
                                     length(fromLight), sb_lt##l##_min_variance,                   \
                                     sb_lt##l##_min_p_max);                                        \
    }
    SB_VARIANCE_CUBE_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_PROJECTOR_LIGHTS
#define SB_LIGHT(l) strength_##l *= sbProjected(sb_lt##l##_projector_image, coord_##l.xy, front_##l);
    SB_PROJECTOR_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l)                                                                                \
    diffuse += SB_SUMS_MAPPED * shade_##l * strength_##l *                                         \
               texture2D(sb_lt##l##_map, v_map_coord_##l).rgb;
    SB_MAP_LIGHTS
#undef SB_LIGHT
#endif
#endif // SB_FRAGMENT_STAGE

    // The surface terms of every light with a direction.
#define SB_LIGHT(l)                                                                                \
    sbBlinnPhong(n, v, dir_##l,                                                                    \
                 strength_##l * shade_##l *                                                        \
                     mix(SB_SUMS_UNMAPPED, SB_SUMS_MAPPED, mapped_##l),                            \
                 shininess, surface_##l, diffuse, specular);
#ifdef SB_DIR_LIGHTS
    SB_DIR_LIGHTS
#endif
#ifdef SB_POINT_LIGHTS
    SB_POINT_LIGHTS
#endif
#ifdef SB_SPOT_LIGHTS
    SB_SPOT_LIGHTS
#endif
#undef SB_LIGHT
#endif // SB_LIGHTS
}

// ---- Fog -------------------------------------------------------------------------------------

#ifdef SB_FOG
uniform vec4 sb_fog_color;
uniform float sb_fog_density;
uniform float sb_fog_offset;

// Exponential fog by eye distance beyond the offset; the fog colour's alpha scales its strength.
vec3 sbFog(vec3 color, vec3 p) {
    float f = exp(-sb_fog_density * max(length(p) - sb_fog_offset, 0.0));
    return mix(sb_fog_color.rgb, color, mix(1.0, f, sb_fog_color.a));
}
#endif

// ---- Vertex transform ------------------------------------------------------------------------

#ifdef SB_VERTEX_STAGE
attribute vec4 sb_vertex;
attribute vec3 sb_normal;
#ifdef SB_TEXTURE
attribute vec2 sb_tex_coord;
#endif
#ifdef SB_TANGENT_MAP
attribute vec4 sb_tangent;
attribute vec2 sb_tangent_coord;
#endif
#ifdef SB_NORMAL_MAP
attribute vec2 sb_normal_coord;
#endif
#ifdef SB_BUMP_MAP
attribute vec2 sb_bump_coord;
#endif
#ifdef SB_AMBIENT_MAP
attribute vec2 sb_ambient_coord;
#endif
#ifdef SB_ALL_LIGHT_MAP
attribute vec2 sb_all_light_coord;
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l) attribute vec2 sb_lt##l##_map_coord;
SB_MAP_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_BONES
// SB_BONES skin matrices, one per skinning slot; four bone influences per vertex: slot indices
// (whole numbers) and their weights.
attribute vec4 sb_bone_indices;
attribute vec4 sb_bone_weights;
uniform mat4x3 sb_bone_matrices[SB_BONES];
#endif
#ifdef SB_PER_VERTEX_MATRIX
attribute mat4x3 sb_per_vertex_matrix;
#endif

// The vertex and its normal in model space: skinned by the bones, then moved by the vertex's own
// matrix.
void sbModelSpace(out vec4 position, out vec3 normal) {
    position = sb_vertex;
    normal = sb_normal;
#ifdef SB_BONES
    vec3 skinned = vec3(0.0);
    vec3 skinnedNormal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        mat4x3 bone = sb_bone_matrices[int(sb_bone_indices[i])];
        skinned += sb_bone_weights[i] * (bone * position);
        skinnedNormal += sb_bone_weights[i] * (mat3(bone) * normal);
    }
    position = vec4(skinned, 1.0);
    normal = skinnedNormal;
#endif
#ifdef SB_PER_VERTEX_MATRIX
    position = vec4(sb_per_vertex_matrix * position, 1.0);
    normal = mat3(sb_per_vertex_matrix) * normal;
#endif
#insert "model-space"
}

// Transforms the vertex, fills the shared varyings and gl_Position, and gives the eye-space
// position and normal (unit length with SB_NORMALIZE, scaled back with SB_SCALE_NORMALS).
void sbTransformVertex(out vec3 eyePos, out vec3 normal) {
    vec4 position;
    sbModelSpace(position, normal);
    vec4 eye = sb_modelview * position;
    eyePos = eye.xyz / eye.w;
    normal = sb_normal_matrix * normal;
#if defined(SB_NORMALIZE)
    normal = normalize(normal);
#elif defined(SB_SCALE_NORMALS)
    normal *= sb_normal_scale;
#endif
    v_eye_pos = eyePos;
    v_normal = normal;
    gl_Position = sb_projection * eye;
#ifdef SB_TEXTURE
    v_tex_coord = sb_tex_coord;
#endif
#ifdef SB_TANGENT_MAP
    v_tangent = vec4(sb_normal_matrix * sb_tangent.xyz, sb_tangent.w);
    v_tangent_coord = sb_tangent_coord;
#endif
#ifdef SB_NORMAL_MAP
    v_normal_coord = sb_normal_coord;
#endif
#ifdef SB_BUMP_MAP
    v_bump_coord = sb_bump_coord;
#endif
#ifdef SB_AMBIENT_MAP
    v_ambient_coord = sb_ambient_coord;
#endif
#ifdef SB_ALL_LIGHT_MAP
    v_all_light_coord = sb_all_light_coord;
#endif
#ifdef SB_REFLECTION_PLANE
    v_clip_pos = gl_Position;
#endif
#ifdef SB_MAP_LIGHTS
#define SB_LIGHT(l) v_map_coord_##l = sb_lt##l##_map_coord;
    SB_MAP_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_VERTEX_SHADOW_DIVIDE
#ifdef SB_ORTHO_SHADOW_LIGHTS
#define SB_LIGHT(l) v_shadow_##l = (sb_lt##l##_shadow_pre * eye).xyz;
    SB_ORTHO_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#ifdef SB_PERSPEX_SHADOW_LIGHTS
#define SB_LIGHT(l)                                                                                \
    {                                                                                              \
        vec4 clip = sb_lt##l##_shadow_pre * eye;                                                   \
        v_shadow_##l = vec4(clip.xyz / clip.w * 0.5 + 0.5, clip.w);                                \
    }
    SB_PERSPEX_SHADOW_LIGHTS
#undef SB_LIGHT
#endif
#endif
}
#endif // SB_VERTEX_STAGE

// ---- Surface (fragment stage) ----------------------------------------------------------------

#ifdef SB_FRAGMENT_STAGE
uniform vec3 sb_emission;
uniform vec3 sb_ambient_color;
#ifdef SB_TEXTURE
uniform sampler2D sb_texture;
#endif
#ifdef SB_TANGENT_MAP
uniform sampler2D sb_tangent_map;
#endif
#ifdef SB_NORMAL_MAP
uniform sampler2D sb_normal_map;
#endif
#ifdef SB_BUMP_MAP
uniform sampler2D sb_bump_map;
uniform vec2 sb_bump_px_delta;
uniform float sb_bump_scale;
#endif
#ifdef SB_AMBIENT_MAP
uniform sampler2D sb_ambient_map;
uniform vec3 sb_ambient_map_scale;
#endif
#ifdef SB_ALL_LIGHT_MAP
uniform sampler2D sb_all_light_map;
#endif
#if defined(SB_REFLECTION_SPHERE) || defined(SB_REFLECTION_PLANE)
uniform sampler2D sb_reflection_sphere;
#endif
#ifdef SB_REFLECTION_CUBE
uniform samplerCube sb_reflection_cube;
#endif
#if defined(SB_REFLECTION_CUBE) || defined(SB_REFLECTION_SPHERE) || defined(SB_REFLECTION_PLANE)
uniform float sb_reflectivity;
uniform vec4 sb_reflection_tint;
#endif
#ifdef SB_REFRACTION_CUBE
uniform samplerCube sb_refraction_cube;
uniform float sb_refractivity;
uniform float sb_refraction_ratio;
uniform vec4 sb_refraction_tint;
#endif
#ifdef SB_ALPHA_TEST
uniform float sb_alpha_test;
#endif

// The material of the side being drawn.
struct SbMaterial {
    vec4 color;
    vec3 specular;
    float shininess;
    float side; // 1 for the front, -1 for the back
};

SbMaterial sbMaterial() {
#ifdef SB_TWO_SIDED
    if (!gl_FrontFacing)
        return SbMaterial(sb_back_color, sb_back_specular, sb_back_shininess, -1.0);
#endif
    return SbMaterial(sb_front_color, sb_front_specular, sb_front_shininess, 1.0);
}

// The texture coordinates, shifted along the view by the height with SB_PARALLAX.
vec2 sbTexCoord(vec3 v, vec3 n) {
#ifdef SB_TEXTURE
    vec2 c = v_tex_coord;
#ifdef SB_PARALLAX
#ifdef SB_TANGENT_MAP
    float height = texture2D(sb_tangent_map, v_tangent_coord).a;
    vec3 t = normalize(v_tangent.xyz);
#else
    float height = texture2D(sb_bump_map, v_bump_coord).r * sb_bump_scale;
    vec3 t = normalize(dFdx(v_eye_pos));
#endif
    vec3 b = cross(n, t);
    c += (height * 0.04 - 0.02) * vec2(dot(v, t), dot(v, b));
#endif
    return c;
#else
    return vec2(0.0);
#endif
}

// The unit normal of the side being drawn, from the interpolated normal and the maps.
vec3 sbSurfaceNormal(vec3 p, float side) {
    vec3 n = normalize(v_normal);
#if defined(SB_TANGENT_MAP)
    vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
    vec3 b = cross(n, t) * v_tangent.w;
    vec3 m = texture2D(sb_tangent_map, v_tangent_coord).xyz * 2.0 - 1.0;
    n = normalize(m.x * t + m.y * b + m.z * n);
#elif defined(SB_NORMAL_MAP)
    n = normalize(sb_normal_matrix * (texture2D(sb_normal_map, v_normal_coord).xyz * 2.0 - 1.0));
#elif defined(SB_BUMP_MAP)
    // The height's slope along the map's axes, carried onto the surface by the screen-space
    // derivatives of position and map coordinates.
    float h = texture2D(sb_bump_map, v_bump_coord).r;
    float hu = texture2D(sb_bump_map, v_bump_coord + vec2(sb_bump_px_delta.x, 0.0)).r;
    float hv = texture2D(sb_bump_map, v_bump_coord + vec2(0.0, sb_bump_px_delta.y)).r;
    vec3 dpx = dFdx(p);
    vec3 dpy = dFdy(p);
    vec2 dcx = dFdx(v_bump_coord);
    vec2 dcy = dFdy(v_bump_coord);
    float det = dcx.x * dcy.y - dcx.y * dcy.x;
    vec3 t = (dpx * dcy.y - dpy * dcx.y) * sign(det);
    vec3 b = (dpy * dcx.x - dpx * dcy.x) * sign(det);
    vec2 slope = sb_bump_scale * vec2(hu - h, hv - h) / max(sb_bump_px_delta, vec2(1e-6));
    n = normalize(n - slope.x * normalize(t) * 0.01 - slope.y * normalize(b) * 0.01);
#endif
    return n * side;
}

// The ambient light reaching the surface.
vec3 sbAmbient() {
#ifdef SB_AMBIENT_MAP
    return texture2D(sb_ambient_map, v_ambient_coord).rgb * sb_ambient_map_scale;
#else
    return sb_ambient_color;
#endif
}

// Light baked for the whole surface, added to the diffuse light.
vec3 sbBakedLight() {
#ifdef SB_ALL_LIGHT_MAP
    return texture2D(sb_all_light_map, v_all_light_coord).rgb;
#else
    return vec3(0.0);
#endif
}

// Reflection and refraction of the surroundings mixed into color (world-space lookups).
vec3 sbSurroundings(vec3 color, vec3 p, vec3 n) {
#if defined(SB_REFLECTION_CUBE) || defined(SB_REFLECTION_SPHERE) || defined(SB_REFLECTION_PLANE) || defined(SB_REFRACTION_CUBE)
    vec3 i = normalize(p);
    float facing = clamp(-dot(i, n), 0.0, 1.0);
#ifdef SB_FAKE_FRESNEL
    float fresnel = 0.1 + 0.9 * pow(1.0 - facing, 3.0);
#else
    float fresnel = 1.0;
#endif
#ifdef SB_REFRACTION_CUBE
    vec3 refracted = mat3(sb_inverse_view) * refract(i, n, sb_refraction_ratio);
    vec3 through = textureCube(sb_refraction_cube, refracted).rgb * sb_refraction_tint.rgb;
    color = mix(color, through, sb_refractivity * (1.0 - fresnel * 0.5));
#endif
    vec3 r = reflect(i, n);
#if defined(SB_REFLECTION_CUBE)
    vec3 seen = textureCube(sb_reflection_cube, mat3(sb_inverse_view) * r).rgb;
#elif defined(SB_REFLECTION_SPHERE)
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec3 seen = texture2D(sb_reflection_sphere, r.xy / m + 0.5).rgb;
#elif defined(SB_REFLECTION_PLANE)
    // A mirror image drawn from the same view: looked up where the point lies on the screen.
    vec2 screen = v_clip_pos.xy / v_clip_pos.w * 0.5 + 0.5;
    vec3 seen = texture2D(sb_reflection_sphere, screen + n.xy * 0.02).rgb;
#endif
#if defined(SB_REFLECTION_CUBE) || defined(SB_REFLECTION_SPHERE) || defined(SB_REFLECTION_PLANE)
    color = mix(color, seen * sb_reflection_tint.rgb, sb_reflectivity * fresnel);
#endif
#endif
    return color;
}

// The last steps of every lit fragment: surroundings, fog, the alpha test, the clamp without
// SB_HDR.
vec4 sbFinish(vec4 color, vec3 p, vec3 n) {
#insert "surface-color"
    color.rgb = sbSurroundings(color.rgb, p, n);
#ifdef SB_FOG
    color.rgb = sbFog(color.rgb, p);
#endif
#ifdef SB_ALPHA_TEST
    if (color.a < sb_alpha_test)
        discard;
#endif
#ifndef SB_HDR
    color = clamp(color, 0.0, 1.0);
#endif
    return color;
}

// All light that reaches the surface besides the highlights: ambient, diffuse and baked.
vec3 sbTotalLight(vec3 diffuse) {
    return sbAmbient() + diffuse + sbBakedLight();
}

// The lit colour: material times texture under the light, plus emission and the specular
// highlight.
vec4 sbLitColor(SbMaterial material, vec4 texel, vec3 light, vec3 specular) {
    vec4 base = material.color * texel;
    vec3 color = base.rgb * light;
#ifdef SB_EMISSION
    color += sb_emission;
#endif
#ifdef SB_SPECULAR
    color += material.specular * specular;
#endif
    return vec4(color, base.a);
}

vec4 sbTexel(vec2 c) {
#ifdef SB_TEXTURE
    return texture2D(sb_texture, c);
#else
    return vec4(1.0);
#endif
}
// The alpha test of the depth and variance passes: the material's alpha times the texture's.
void sbShadowPassAlphaTest() {
#ifdef SB_ALPHA_TEST
#ifdef SB_TEXTURE
    float alpha = sb_front_color.a * texture2D(sb_texture, v_tex_coord).a;
#else
    float alpha = sb_front_color.a;
#endif
    if (alpha < sb_alpha_test)
        discard;
#endif
}
#endif // SB_FRAGMENT_STAGE
