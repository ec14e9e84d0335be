#version 120
// The texel pass of opaque images: colour only, alpha 1.
#define CHANNELS(v) vec4((v).rgb, 1.0)
#include "blur-texel-pass-f.glsl"
