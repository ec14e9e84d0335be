#version 120
// Perspective variance pass: writes (m, m, m, m*m), m the distance from the light, which sits at
// the eye-space origin of the pass.
#include "DEFINES"
#define SB_FRAGMENT_STAGE
#include "common.glsl"

void main() {
    sbShadowPassAlphaTest();
    float m = length(v_eye_pos);
    gl_FragColor = vec4(m, m, m, m * m);
}
