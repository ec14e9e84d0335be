#version 120
// The unshadowed spot rays.
#define RAY_SPOT
#include "ray-frustum-f.glsl"
