#version 120
// Looks each pixel's colour up in the colour cubes "colormaps[0]" (inside) and "colormaps[1]"
// (outside), each through its own domain, and mixes them by the squared window distance from
// "center" against "radius" (a squared distance): the inner map at the centre, the outer one from
// the radius on.

uniform sampler2D texture;
uniform sampler3D colormaps[2];
uniform vec2 domains[2];
uniform vec2 center;
uniform float radius;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    vec3 value = clamp(color.rgb, 0.0, 1.0);
    vec3 inner = texture3D(colormaps[0], value * domains[0].x + domains[0].y).rgb;
    vec3 outer = texture3D(colormaps[1], value * domains[1].x + domains[1].y).rgb;
    vec2 away = gl_FragCoord.xy - center;
    vec3 mapped = mix(inner, outer, clamp(dot(away, away) / max(radius, 1e-6), 0.0, 1.0));
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
