#version 120
// Gouraud fragment stage: the vertex stage's light sums of the side drawn, plus the lights that
// need a map lookup (shadowed, variance, projector and light-mapped lights), summed here.
#include "DEFINES"
#include "standalone.glsl"
#define SB_FRAGMENT_STAGE
#define SB_PER_VERTEX_LIGHTING
#include "common.glsl"
#include "gouraud-varyings.glsl"

void main() {
    vec3 p = v_eye_pos;
    SbMaterial material = sbMaterial();
    vec3 n = sbSurfaceNormal(p, material.side);
    vec3 v = sbViewDirection(p);
    vec3 diffuse;
    vec3 specular;
    sbSumLights(p, n, v, material.shininess, diffuse, specular);
#ifdef SB_TWO_SIDED
    if (material.side < 0.0) {
        diffuse += v_back_diffuse;
        specular += v_back_specular;
    } else
#endif
    {
        diffuse += v_front_diffuse;
        specular += v_front_specular;
    }
    vec4 texel = sbTexel(sbTexCoord(v, n));
    gl_FragColor = sbFinish(sbLitColor(material, texel, sbTotalLight(diffuse), specular), p, n);
}
