#version 120
// The blur pass of images with alpha: all four channels.
#define CHANNELS(v) (v)
#include "blur-pass-f.glsl"
