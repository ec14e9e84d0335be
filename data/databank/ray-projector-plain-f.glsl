#version 120
// The unshadowed projector rays.
#include "ray-frustum-f.glsl"
