#version 110
// The knot tube's vertex through the fixed-function matrices. Each texture is looked up where the
// eye-space normal points, as a sphere map would, mirrored by its scale factors.
uniform vec2 scale0;
uniform vec2 scale1;
varying vec2 v_coord0;
varying vec2 v_coord1;

void main() {
    vec2 facing = normalize(gl_NormalMatrix * gl_Normal).xy * 0.5;
    v_coord0 = facing * scale0 + 0.5;
    v_coord1 = facing * scale1 + 0.5;
    gl_Position = ftransform();
}
