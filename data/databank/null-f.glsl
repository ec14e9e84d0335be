#version 120
// The fallback program's fragment stage: the bank's material colour, unlit.

uniform vec4 sb_front_color;

void main() {
    gl_FragColor = sb_front_color;
}
