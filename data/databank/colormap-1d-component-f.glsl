#version 120
// Replaces red, green and blue each by its own 1D map, "colormaps[0]" to "colormaps[2]", at the
// component taken into that map's domain ("range" the scales, "offset" the offsets).

uniform sampler2D texture;
uniform sampler1D colormaps[3];
uniform vec3 range;
uniform vec3 offset;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    vec3 at = clamp(color.rgb, 0.0, 1.0) * range + offset;
    vec3 mapped = vec3(texture1D(colormaps[0], at.r).r, texture1D(colormaps[1], at.g).g,
                       texture1D(colormaps[2], at.b).b);
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
