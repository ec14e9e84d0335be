#version 120
// Replaces each pixel's colour by the colour cube "colormap" at "matrix" times that colour; the
// matrix carries the cube's domain.

uniform sampler2D texture;
uniform sampler3D colormap;
uniform mat4 matrix;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 color = texture2D(texture, v_tex_coord);
    vec3 mapped = texture3D(colormap, (matrix * vec4(clamp(color.rgb, 0.0, 1.0), 1.0)).xyz).rgb;
#replace "fragment_output"
    gl_FragColor = vec4(mapped, color.a);
#endpatch
}
