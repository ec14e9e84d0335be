#pragma once
// Test support: a program that declares every bank attribute a model mesh can supply (position,
// normal, tangent, colour, bump and normal-map coordinates, bone indices and weights, the first
// auxiliary coordinates), each used so that the linker keeps it.

namespace KyTest {

inline const char* const meshAttributeVertex = R"(#version 120
attribute vec4 sb_vertex;
attribute vec3 sb_normal;
attribute vec4 sb_tangent;
attribute vec2 sb_tex_coord;
attribute vec2 sb_bump_coord;
attribute vec2 sb_normal_coord;
attribute vec4 sb_bone_indices;
attribute vec4 sb_bone_weights;
attribute vec2 sb_aux_map0_coord;
varying vec4 v_sum;
void main() {
    v_sum = vec4(sb_normal, 1.0) + sb_tangent + vec4(sb_tex_coord, sb_bump_coord + sb_normal_coord)
          + sb_bone_indices + sb_bone_weights + vec4(sb_aux_map0_coord, 0.0, 0.0);
    gl_Position = sb_vertex;
}
)";

inline const char* const meshAttributeFragment = R"(#version 120
varying vec4 v_sum;
void main() { gl_FragColor = v_sum; }
)";

} // namespace KyTest
