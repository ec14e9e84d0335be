#version 120
// The light-ray slices: eye-space positions from the fixed-function vertex array under the
// model-view the node sets.
varying vec3 v_eye_pos;

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    v_eye_pos = eye.xyz;
    gl_Position = gl_ProjectionMatrix * eye;
}
