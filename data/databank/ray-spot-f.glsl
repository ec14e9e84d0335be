#version 120
// The spot rays shadowed by a depth map.
#define RAY_SPOT
#define RAY_DEPTH_SHADOW
#include "ray-frustum-f.glsl"
