#version 110
// The knot tube's colour: "tex1" weighted by blend_factor against "tex0".
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float blend_factor;
varying vec2 v_coord0;
varying vec2 v_coord1;

void main() {
    gl_FragColor = mix(texture2D(tex0, v_coord0), texture2D(tex1, v_coord1), blend_factor);
}
