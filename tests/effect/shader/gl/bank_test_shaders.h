#pragma once
// Test support: stage sources that declare bank uniforms, shared by the provider tests.

namespace KyTest {

constexpr const char* passThroughVertex =
    "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";

// Every plain uniform that has a default value (the basic provider's scene values among them),
// all used, so that the driver keeps them active.
constexpr const char* defaultsFragment = R"(#version 120
uniform vec4 sb_front_color;
uniform vec4 sb_back_color;
uniform vec3 sb_front_specular;
uniform vec3 sb_back_specular;
uniform float sb_front_shininess;
uniform float sb_back_shininess;
uniform vec3 sb_emission;
uniform vec3 sb_ambient_color;
uniform float sb_bump_scale;
uniform vec3 sb_ambient_map_scale;
uniform float sb_reflectivity;
uniform vec4 sb_reflection_tint;
uniform float sb_refractivity;
uniform float sb_refraction_ratio;
uniform vec4 sb_refraction_tint;
uniform float sb_alpha_test;
uniform vec4 sb_fog_color;
uniform float sb_fog_density;
uniform float sb_fog_offset;
uniform float sb_normal_scale;
uniform float sb_mirror;
uniform mat4 sb_modelview;
uniform mat4 sb_projection;
uniform mat4 sb_modelview_projection;
uniform mat3 sb_normal_matrix;
uniform mat4 sb_view_matrix;
uniform mat4 sb_inverse_view;
uniform mat4 sb_model_matrix;
void main() {
    vec4 c = sb_front_color + sb_back_color + sb_reflection_tint + sb_refraction_tint
        + sb_fog_color;
    c.xyz += sb_front_specular + sb_back_specular + sb_emission + sb_ambient_color
        + sb_ambient_map_scale + sb_normal_matrix * c.xyz;
    c.w += sb_front_shininess + sb_back_shininess + sb_bump_scale + sb_reflectivity
        + sb_refractivity + sb_refraction_ratio + sb_alpha_test + sb_fog_density + sb_fog_offset
        + sb_normal_scale + sb_mirror;
    c = sb_modelview * sb_projection * sb_modelview_projection * sb_view_matrix
        * sb_inverse_view * sb_model_matrix * c;
    gl_FragColor = c;
}
)";

} // namespace KyTest
