#version 110
// The particle's two blur levels mixed by its place between them, faded by fog.
uniform sampler2D texture1;
uniform sampler2D texture2;
varying vec2 v_tex_coord;
varying float v_blend;
varying float v_fog;

void main() {
    vec4 sharper = texture2D(texture1, v_tex_coord);
    vec4 softer = texture2D(texture2, v_tex_coord);
    gl_FragColor = mix(sharper, softer, v_blend) * v_fog;
}
