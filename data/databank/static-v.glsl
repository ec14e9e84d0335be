#version 110
// The TV static's quad: clip-space corners and the three coordinates handed on.
attribute vec2 a_vertex;
attribute vec2 a_image_coord;
attribute vec2 a_noise_coord;
attribute float a_offset_coord;
varying vec2 v_image_coord;
varying vec2 v_noise_coord;
varying float v_offset_coord;

void main() {
    v_image_coord = a_image_coord;
    v_noise_coord = a_noise_coord;
    v_offset_coord = a_offset_coord;
    gl_Position = vec4(a_vertex, 0.0, 1.0);
}
