#version 120
// The image's linear colour encoded with the sRGB transfer function; alpha unchanged.
uniform sampler2D image;
varying vec2 v_tex_coord;

vec3 encodeSrgb(vec3 linear) {
    vec3 low = linear * 12.92;
    vec3 high = 1.055 * pow(max(linear, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), linear));
}

void main() {
    vec4 colour = texture2D(image, v_tex_coord);
    gl_FragColor = vec4(encodeSrgb(colour.rgb), colour.a);
}
