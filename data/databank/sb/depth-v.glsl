#version 120
// Vertex stage of the depth and perspective variance passes: the lit models' transform, so that
// the passes see the same geometry.
#include "DEFINES"
#define SB_VERTEX_STAGE
#include "common.glsl"

void main() {
    vec3 eyePos;
    vec3 normal;
    sbTransformVertex(eyePos, normal);
}
