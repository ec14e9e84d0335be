#version 120
// Colour-map fragment stage: the strength of the light reaching the fragment (ambient, diffuse
// and baked, as luminance) picks the colour from the side's one-dimensional colour map, at
// strength * scale.x + scale.y; the material, texture and highlights apply as in Phong.
#include "DEFINES"
#include "standalone.glsl"
#define SB_FRAGMENT_STAGE
#include "common.glsl"

uniform sampler1D sb_front_colormap;
uniform vec2 sb_front_colormap_scale;
#ifdef SB_TWO_SIDED
uniform sampler1D sb_back_colormap;
uniform vec2 sb_back_colormap_scale;
#endif

vec3 colormapLight(vec3 light, float side) {
    float strength = dot(light, vec3(0.299, 0.587, 0.114));
#ifdef SB_TWO_SIDED
    if (side < 0.0)
        return texture1D(sb_back_colormap,
                         strength * sb_back_colormap_scale.x + sb_back_colormap_scale.y).rgb;
#endif
    return texture1D(sb_front_colormap,
                     strength * sb_front_colormap_scale.x + sb_front_colormap_scale.y).rgb;
}

void main() {
    vec3 p = v_eye_pos;
    SbMaterial material = sbMaterial();
    vec3 n = sbSurfaceNormal(p, material.side);
    vec3 v = sbViewDirection(p);
    vec3 diffuse;
    vec3 specular;
    sbSumLights(p, n, v, material.shininess, diffuse, specular);
    vec4 texel = sbTexel(sbTexCoord(v, n));
    vec3 light = colormapLight(sbTotalLight(diffuse), material.side);
    gl_FragColor = sbFinish(sbLitColor(material, texel, light, specular), p, n);
}
