#version 120
// Replaces each pixel's colour by the 1D map "colormap" at its luminance, taken into the map's
// domain (scale, offset). Alpha passes through.

uniform sampler2D texture;
uniform sampler1D colormap;
uniform vec2 domain;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    float value = clamp(dot(color.rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    vec3 mapped = texture1D(colormap, value * domain.x + domain.y).rgb;
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
