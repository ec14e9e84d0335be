#version 120
// The night scene's sky box, drawn with the production's own program: the box's corner placed by
// the camera's rotation and the projection, at the far plane's depth.
attribute vec4 a_vertex;
attribute vec4 a_tex_coord;
uniform mat4 u_mvp;
varying vec2 v_tex_coord;

void main() {
    gl_Position = u_mvp * a_vertex;
    gl_Position.z = gl_Position.w * 0.999999;
    v_tex_coord = a_tex_coord.st;
}
