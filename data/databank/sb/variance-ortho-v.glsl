#version 120
// Orthographic variance pass: the lit models' transform, plus the map's depth measure m, the
// normalised device depth plus one (0 at the near plane, 2 at the far plane).
#include "DEFINES"
#define SB_VERTEX_STAGE
#include "common.glsl"

varying float v_depth_measure;

void main() {
    vec3 eyePos;
    vec3 normal;
    sbTransformVertex(eyePos, normal);
    v_depth_measure = gl_Position.z / gl_Position.w + 1.0;
}
