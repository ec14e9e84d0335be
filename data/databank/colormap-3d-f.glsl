#version 120
// Replaces each pixel's colour by the colour cube "colormap" at that colour, taken into the
// cube's domain (scale, offset).

uniform sampler2D texture;
uniform sampler3D colormap;
uniform vec2 domain;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    vec3 mapped = texture3D(colormap, clamp(color.rgb, 0.0, 1.0) * domain.x + domain.y).rgb;
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
