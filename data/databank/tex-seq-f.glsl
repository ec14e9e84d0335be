#version 110
// Frame B (texture2) over frame A (texture1) with coverage blend_factor, as fixed-function
// blending draws it: colour mix(A, B, B's alpha times the factor). Patch points: "declarations"
// for uniforms and functions, "frame-color" to turn each frame's texel (color) into its colour,
// "output-color" to change the mixed colour.

uniform sampler2D texture1;
uniform sampler2D texture2;
uniform float blend_factor;
varying vec2 v_tex_coord;
#insert "declarations"

vec4 frameColor(sampler2D frame) {
    vec4 color = texture2D(frame, v_tex_coord);
#insert "frame-color"
    return color;
}

void main() {
    vec4 a = frameColor(texture1);
    vec4 b = frameColor(texture2);
    vec4 color = vec4(mix(a.rgb, b.rgb, b.a * blend_factor), mix(a.a, b.a, blend_factor));
#insert "output-color"
    gl_FragColor = color;
}
