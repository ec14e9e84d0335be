#version 120
// The radial pass over two 1D maps, looked up at the pixel's luminance.
#define MAP_SAMPLER sampler1D
#define MAP_LOOKUP(map, at) texture1D(map, at).rgb
#define MAP_VALUE(color) clamp(dot((color).rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0)
#include "colormap-radial-f.glsl"
