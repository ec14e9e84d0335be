#version 120
// Gouraud vertex stage: sums per vertex every light that needs no map lookup, for the front side
// and, with SB_TWO_SIDED, for the back side with the reversed normal.
#include "DEFINES"
#include "standalone.glsl"
#define SB_VERTEX_STAGE
#define SB_PER_VERTEX_LIGHTING
#include "common.glsl"
#include "gouraud-varyings.glsl"

void main() {
    vec3 eyePos;
    vec3 normal;
    sbTransformVertex(eyePos, normal);
    vec3 v = sbViewDirection(eyePos);
    sbSumLights(eyePos, normal, v, sb_front_shininess, v_front_diffuse, v_front_specular);
#ifdef SB_TWO_SIDED
    sbSumLights(eyePos, -normal, v, sb_back_shininess, v_back_diffuse, v_back_specular);
#endif
}
