#version 110
// The TV static: the image coordinate moves sideways by the offset texture's value at the row's
// offset coordinate times offset_magnitude; the noise, scaled by noise_range, is mixed in with
// the weight noise_opacity.
uniform sampler2D image;
uniform sampler2D noise_tex;
uniform sampler1D offset_tex;
uniform vec4 noise_opacity;
uniform vec4 noise_range;
uniform float offset_magnitude;
varying vec2 v_image_coord;
varying vec2 v_noise_coord;
varying float v_offset_coord;

void main() {
    float shift = texture1D(offset_tex, v_offset_coord).r * offset_magnitude;
    vec4 picture = texture2D(image, v_image_coord + vec2(shift, 0.0));
    vec4 noise = texture2D(noise_tex, v_noise_coord) * noise_range;
    gl_FragColor = mix(picture, noise, noise_opacity);
}
