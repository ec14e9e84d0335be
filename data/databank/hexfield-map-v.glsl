#version 120
// The hex field's map passes draw one quad per map row. a_tex_out_in holds the place in the map
// (x and y, 0 to 1) and the horizontal coordinate in the source images (z); a row's vertical
// coordinate is the same in the map and in the images.
attribute vec3 a_tex_out_in;
varying vec2 v_in;  // in the source images
varying vec2 v_out; // in the map

void main() {
    v_out = a_tex_out_in.xy;
    v_in = vec2(a_tex_out_in.z, a_tex_out_in.y);
    gl_Position = vec4(a_tex_out_in.xy * 2.0 - 1.0, 0.0, 1.0);
}
