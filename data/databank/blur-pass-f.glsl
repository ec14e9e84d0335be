// One pass of the separable blur, included after the version line and CHANNELS(v), which keeps
// the channels a blur carries. The centre tap and the taps on both sides along "interval" are
// weighted by "coefficients"; the definitions give the unrolled tap lists BLENDS1 and BLENDS2.
#include "DEFINES"

uniform sampler2D texture;
uniform vec2 interval;
uniform float coefficients[17];
varying vec2 v_tex_coord;
#insert "fragment_declarations"

// The texel `taps` intervals away from the centre.
vec4 tap(float taps) {
    return CHANNELS(texture2D(texture, v_tex_coord + taps * interval));
}

#define BLEND_LESS(j) sum += tap(-float(j)) * coefficients[j]
#define BLEND_GREATER(j) sum += tap(float(j)) * coefficients[j]

void main() {
    vec4 sum = tap(0.0) * coefficients[0];
    BLENDS1
    BLENDS2
    vec4 color = sum;
#replace "fragment_output"
    gl_FragColor = color;
#endpatch
}
