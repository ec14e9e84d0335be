#version 120
// The point rays' discs: placed round the eye-space origin by the model-view, moved to the light.
uniform vec3 lt_position;
varying vec3 v_eye_pos;

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    eye.xyz += lt_position * eye.w;
    v_eye_pos = eye.xyz / eye.w;
    gl_Position = gl_ProjectionMatrix * eye;
}
