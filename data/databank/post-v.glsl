#version 120
// Full-screen pass: the quad's corners arrive in clip space, its texture coordinates in unit 0.

varying vec2 v_tex_coord;

void main() {
    v_tex_coord = gl_MultiTexCoord0.xy;
    gl_Position = gl_Vertex;
}
