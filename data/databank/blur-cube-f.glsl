#version 120
// The first pass of the cube-face blur: taps along "interval" across the face's directions,
// weighted by "coefficients"; the definitions give the unrolled tap lists BLENDS1 and BLENDS2.
#include "DEFINES"

uniform samplerCube texture;
uniform vec3 interval;
uniform float coefficients[17];
varying vec3 v_direction;

// The texel `taps` intervals away from the centre.
vec4 tap(float taps) {
    return textureCube(texture, v_direction + taps * interval);
}

#define BLEND_LESS(j) sum += tap(-float(j)) * coefficients[j]
#define BLEND_GREATER(j) sum += tap(float(j)) * coefficients[j]

void main() {
    vec4 sum = tap(0.0) * coefficients[0];
    BLENDS1
    BLENDS2
    gl_FragColor = sum;
}
