#version 120
// The spot rays shadowed by a variance map.
#define RAY_SPOT
#define RAY_VARIANCE_SHADOW
#include "ray-frustum-f.glsl"
