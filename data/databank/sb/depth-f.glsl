#version 120
// Depth pass: the depth buffer takes the fragment's depth, which the colour also carries. No
// light uniform is declared, so the pass never samples the map its light is drawing into.
#include "DEFINES"
#define SB_FRAGMENT_STAGE
#include "common.glsl"

void main() {
    sbShadowPassAlphaTest();
    gl_FragColor = vec4(gl_FragCoord.z);
}
