#version 120
// Copies the texture unchanged.

uniform sampler2D texture;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(texture, v_tex_coord);
}
