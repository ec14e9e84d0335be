#version 120
// The spin blur: the sum of LAYERS copies of the texture, copy i sampled through its own 3 x 2
// transform of the texture coordinate and weighted by layer_alpha.
#include "DEFINES"

uniform sampler2D texture;
uniform mat3x2 matrices[LAYERS];
uniform float layer_alpha;
varying vec2 v_tex_coord;

void main() {
    vec3 point = vec3(v_tex_coord, 1.0);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < LAYERS; ++i)
        sum += texture2D(texture, matrices[i] * point);
    gl_FragColor = sum * layer_alpha;
}
