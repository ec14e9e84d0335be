#version 120
// Maps the HDR image on "base" through the exposure curve 1 - exp(exposure x c), where "exposure"
// is minus the node's exposure. Patches map the result through a colour cube, cut out its bright
// part or fade it towards the unprocessed image.

uniform sampler2D base;
uniform float exposure;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

void main() {
    vec4 source = texture2D(base, v_tex_coord);
    vec3 color = vec3(1.0) - exp(exposure * source.rgb);
#insert "mapped_color"
#insert "bright_color"
#insert "fragment_final"
    gl_FragColor = vec4(color, 1.0);
}
