#version 120
// Phong fragment stage: every light summed per fragment.
#include "DEFINES"
#include "standalone.glsl"
#define SB_FRAGMENT_STAGE
#include "common.glsl"

void main() {
    vec3 p = v_eye_pos;
    SbMaterial material = sbMaterial();
    vec3 n = sbSurfaceNormal(p, material.side);
    vec3 v = sbViewDirection(p);
    vec3 diffuse;
    vec3 specular;
    sbSumLights(p, n, v, material.shininess, diffuse, specular);
    vec4 texel = sbTexel(sbTexCoord(v, n));
    gl_FragColor = sbFinish(sbLitColor(material, texel, sbTotalLight(diffuse), specular), p, n);
}
