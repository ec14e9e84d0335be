#version 110
// The sky box's corner, placed by the projection and the camera's rotation alone. Its depth is
// set to the far plane's, so the box is never cut off by it.
attribute vec4 a_vertex;
attribute vec4 a_tex_coord;
uniform mat4 u_mvp;
varying vec2 v_tex_coord;

void main() {
    gl_Position = u_mvp * a_vertex;
    gl_Position.z = gl_Position.w * 0.999999;
    v_tex_coord = a_tex_coord.st;
}
