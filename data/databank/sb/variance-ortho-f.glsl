#version 120
// Orthographic variance pass: writes (m, m, m, m*m) with the vertex stage's depth measure m.
#include "DEFINES"
#define SB_FRAGMENT_STAGE
#include "common.glsl"

varying float v_depth_measure;

void main() {
    sbShadowPassAlphaTest();
    float m = v_depth_measure;
    gl_FragColor = vec4(m, m, m, m * m);
}
