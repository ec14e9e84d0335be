#version 120
// Phong and colour-map vertex stage: transforms the vertex; the fragment stage lights it.
#include "DEFINES"
#include "standalone.glsl"
#define SB_VERTEX_STAGE
#include "common.glsl"

void main() {
    vec3 eyePos;
    vec3 normal;
    sbTransformVertex(eyePos, normal);
}
