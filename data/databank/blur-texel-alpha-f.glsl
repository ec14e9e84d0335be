#version 120
// The texel pass of images with alpha: all four channels.
#define CHANNELS(v) (v)
#include "blur-texel-pass-f.glsl"
