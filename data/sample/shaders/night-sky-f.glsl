#version 120
// The sky face tinted by the animated colour "tint": the night brightens towards its horizon as
// the scene goes on.
uniform sampler2D u_texture;
uniform vec4 tint;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(u_texture, v_tex_coord) * tint;
}
