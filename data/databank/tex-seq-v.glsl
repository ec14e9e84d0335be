#version 110
// The quad of the sequence drawer goes through the fixed-function matrices and hands on texture
// coordinate set 0.

varying vec2 v_tex_coord;

void main() {
    v_tex_coord = gl_MultiTexCoord0.xy;
    gl_Position = ftransform();
}
