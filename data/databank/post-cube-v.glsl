#version 120
// The vertex stage of passes that sample a cube map: texture coordinate set 0 is a direction.

varying vec3 v_direction;

void main() {
    v_direction = gl_MultiTexCoord0.xyz;
    gl_Position = ftransform();
}
