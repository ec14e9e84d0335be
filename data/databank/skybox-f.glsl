#version 110
// The face's texture at the corner's coordinates.
uniform sampler2D u_texture;
varying vec2 v_tex_coord;

void main() {
    gl_FragColor = texture2D(u_texture, v_tex_coord);
}
