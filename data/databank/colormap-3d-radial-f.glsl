#version 120
// The radial pass over two colour cubes, looked up at the pixel's colour.
#define MAP_SAMPLER sampler3D
#define MAP_LOOKUP(map, at) texture3D(map, at).rgb
#define MAP_VALUE(color) clamp((color).rgb, 0.0, 1.0)
#include "colormap-radial-f.glsl"
