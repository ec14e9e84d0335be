#version 120
// The next height state of a column: its height follows the height image's red channel as a
// critically damped spring of stiffness `acceleration` (per second squared), solved exactly over
// the time since the state was written, so that the heights move alike at any frame rate.
//
// The state holds the height in two parts, a coarse part (r, a multiple of 1/256, which a 16-bit
// float holds exactly) and the rest (a), so that a height close to its target keeps moving in steps
// far finer than a 16-bit float's resolution near 1 and no rounding of the stored height adds up
// from frame to frame; then the height's speed (g) and the fraction of the second the state was
// written in (b; frames are taken to come less than a second apart). A cleared state is height 0
// at rest, written at time 0.
uniform sampler2D tex_in;  // the height image
uniform sampler2D tex_out; // the last state
uniform float time;        // seconds since the field was set up
uniform float acceleration;
varying vec2 v_in;
varying vec2 v_out;

void main() {
    float target = texture2D(tex_in, v_in).r;
    vec4 state = texture2D(tex_out, v_out);
    float dt = fract(time - state.b);
    float w = sqrt(max(acceleration, 0.0));
    float offset = state.r + state.a - target;
    float carried = state.g + w * offset;
    float decay = exp(-w * dt);
    float coarse = floor(target * 256.0) / 256.0;
    float height = target + (offset + carried * dt) * decay;
    gl_FragColor = vec4(coarse, (state.g - w * carried * dt) * decay, fract(time), height - coarse);
}
