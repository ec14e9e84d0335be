// The body of the radial colour-map passes, included after the version line and three macros:
// MAP_SAMPLER the sampler type of the maps, MAP_LOOKUP(map, at) a map's colour at a coordinate,
// and MAP_VALUE(color) what of the pixel's colour is looked up. The maps "colormaps[0]" (inside)
// and "colormaps[1]" (outside) are read each through its own domain and mixed by the squared
// window distance from "center" against "radius" (a squared distance): the inner map at the
// centre, the outer one from the radius on.

uniform sampler2D texture;
uniform MAP_SAMPLER colormaps[2];
uniform vec2 domains[2];
uniform vec2 center;
uniform float radius;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    vec3 inner = MAP_LOOKUP(colormaps[0], MAP_VALUE(color) * domains[0].x + domains[0].y);
    vec3 outer = MAP_LOOKUP(colormaps[1], MAP_VALUE(color) * domains[1].x + domains[1].y);
    vec2 away = gl_FragCoord.xy - center;
    vec3 mapped = mix(inner, outer, clamp(dot(away, away) / max(radius, 1e-6), 0.0, 1.0));
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
