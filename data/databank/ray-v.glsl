#version 120
// The light-ray slices: eye-space positions from the fixed-function vertex array under the
// model-view the node sets, and the same points in the light's shadow space by "lt_shadow_pre",
// formed here: a linear map of (x, y, z, 1) interpolates to the map of the interpolated point, so
// that no fragment multiplies it out. The programs without a map leave that varying unread.
varying vec3 v_eye_pos;
uniform mat4 lt_shadow_pre;
varying vec4 v_shadow_clip;

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    v_eye_pos = eye.xyz;
    v_shadow_clip = lt_shadow_pre * vec4(eye.xyz, 1.0);
    gl_Position = gl_ProjectionMatrix * eye;
}
