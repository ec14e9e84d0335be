// The spot and projector rays, chosen by the including file's definitions: RAY_SPOT (else a
// projector, whose picture comes from "lt_projector_image" on unit 1), RAY_DEPTH_SHADOW or
// RAY_VARIANCE_SHADOW (the map on unit 0, "lt_shadow_map"; neither: unshadowed). Each point of
// a slice is lit by the light's energy, faded with the distance from it, cut by the spot's cone
// and the map. Drawn additively.
#include "DEFINES"
#include "ray-falloff.glsl"

uniform vec3 lt_position;
uniform float inv_radius;
uniform float power;
#ifdef RAY_SPOT
uniform vec4 energy;
uniform vec3 lt_spot_direction;
uniform float lt_spot_cos_cutoff;
uniform float lt_spot_exponent;
#else
uniform float energy;
uniform sampler2D lt_projector_image;
#endif
#if !defined(RAY_SPOT) || defined(RAY_DEPTH_SHADOW) || defined(RAY_VARIANCE_SHADOW)
varying vec4 v_shadow_clip;
#endif
#ifdef RAY_DEPTH_SHADOW
uniform sampler2DShadow lt_shadow_map;
#endif
#ifdef RAY_VARIANCE_SHADOW
uniform sampler2D lt_shadow_map;
uniform float lt_min_p_max;
uniform float lt_min_variance;
#endif
varying vec3 v_eye_pos;

void main() {
    vec3 fromLight = v_eye_pos - lt_position;
    float dist = length(fromLight);
    float strength = rayFalloff(dist, inv_radius, power);
#ifdef RAY_SPOT
    float c = dot(fromLight / max(dist, 1.0e-6), lt_spot_direction);
    if (c < lt_spot_cos_cutoff)
        discard;
    strength *= pow(max(c, 0.0), lt_spot_exponent);
#endif
#if !defined(RAY_SPOT) || defined(RAY_DEPTH_SHADOW) || defined(RAY_VARIANCE_SHADOW)
    vec4 clip = v_shadow_clip;
    if (clip.w <= 0.0)
        discard;
    vec3 coord = clip.xyz / clip.w * 0.5 + 0.5;
    if (any(lessThan(coord.xy, vec2(0.0))) || any(greaterThan(coord.xy, vec2(1.0))))
        discard;
#endif
#ifdef RAY_DEPTH_SHADOW
    strength *= shadow2D(lt_shadow_map, coord).r;
#endif
#ifdef RAY_VARIANCE_SHADOW
    strength *= rayVarianceShade(texture2D(lt_shadow_map, coord.xy).ra, dist,
                                 lt_min_variance, lt_min_p_max);
#endif
#ifdef RAY_SPOT
    gl_FragColor = energy * strength;
#else
    vec3 picture = texture2D(lt_projector_image, coord.xy).rgb;
    gl_FragColor = vec4(picture * (energy * strength), energy * strength);
#endif
}
