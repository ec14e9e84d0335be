#version 120
// The vertex stage of the post-processing passes: the quad goes through the fixed-function
// matrices and hands on texture coordinate set 0. Patches add further outputs.

varying vec2 v_tex_coord;
#insert "vertex_declarations"

void main() {
    v_tex_coord = gl_MultiTexCoord0.xy;
#insert "vertex_main"
    gl_Position = ftransform();
}
