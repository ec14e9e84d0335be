#version 120
// The projector rays shadowed by a variance map.
#define RAY_VARIANCE_SHADOW
#include "ray-frustum-f.glsl"
