#version 120
// Adds the glow of every level to the exposed image on "base". Level 0 ("glare[0]", the bright
// part at full size) is softened by four taps half a texel apart ("interval"); the blurred levels
// 1 to BLUR_LEVELS - 1 are listed by BLURS. Patches scale the glow, map the sum through a colour
// cube or fade it towards the unprocessed image.
#include "DEFINES"

uniform sampler2D glare[BLUR_LEVELS];
uniform sampler2D base;
uniform float exposure;
uniform vec2 interval;
varying vec2 v_tex_coord;
#insert "fragment_declarations"

#define BLUR(i) glow += texture2D(glare[i], v_tex_coord).rgb;

void main() {
    vec4 source = texture2D(base, v_tex_coord);
    vec3 color = vec3(1.0) - exp(exposure * source.rgb);
    vec3 glow = 0.25 * (texture2D(glare[0], v_tex_coord + interval).rgb +
                        texture2D(glare[0], v_tex_coord - interval).rgb +
                        texture2D(glare[0], v_tex_coord + vec2(interval.x, -interval.y)).rgb +
                        texture2D(glare[0], v_tex_coord - vec2(interval.x, -interval.y)).rgb);
    BLURS
#insert "glow_scale"
    color += glow;
#insert "mapped_color"
#insert "fragment_final"
    gl_FragColor = vec4(color, 1.0);
}
