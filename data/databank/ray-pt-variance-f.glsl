#version 120
// The point rays: the light's colour, faded with the distance from it and cut where its variance
// cube map says the light is blocked. Drawn additively.
#include "DEFINES"
#include "ray-falloff.glsl"

uniform vec3 lt_position;
uniform vec4 lt_color;
uniform float lt_min_p_max;
uniform float lt_min_variance;
uniform float power;
uniform float inv_radius;
uniform samplerCube lt_variance_map;
varying vec3 v_eye_pos;

void main() {
    vec3 fromLight = v_eye_pos - lt_position;
    float dist = length(fromLight);
    float strength = rayFalloff(dist, inv_radius, power);
    strength *= rayVarianceShade(textureCube(lt_variance_map, fromLight).ra, dist,
                                 lt_min_variance, lt_min_p_max);
    gl_FragColor = lt_color * strength;
}
