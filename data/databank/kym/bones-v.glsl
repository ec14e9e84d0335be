#version 120
// One vertex of a bone's axis cross. u_inv_binding takes the cross out of the binding space into
// the bone's own frame, u_bone_matrix (the bone's skin matrix, three rows) poses it, and u_mvp
// projects it.
attribute vec3 a_pos;
attribute vec3 a_color;
uniform mat4 u_mvp;
uniform mat4x3 u_bone_matrix;
uniform mat4 u_inv_binding;
varying vec3 v_color;

void main() {
    vec3 posed = u_bone_matrix * (u_inv_binding * vec4(a_pos, 1.0));
    v_color = a_color;
    gl_Position = u_mvp * vec4(posed, 1.0);
}
