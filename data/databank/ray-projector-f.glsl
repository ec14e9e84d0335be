#version 120
// The projector rays shadowed by a depth map.
#define RAY_DEPTH_SHADOW
#include "ray-frustum-f.glsl"
