// The horizontal pass of the separable blur for a source whose texels lie under the pixels of the
// blurred rectangle, included after the version line and CHANNELS(v). Instead of taps read
// through linear filtering it reads the whole texels they fall between, each once at its centre
// (the source sampled nearest meanwhile), weighted as the filtering would: TEXELS of them,
// "offsets" texels along the row from the pixel's own, "step" the texture coordinate of a texel,
// with "weights".
#include "DEFINES"

uniform sampler2D texture;
uniform float step;
uniform float offsets[TEXELS];
uniform float weights[TEXELS];
varying vec2 v_tex_coord;

void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TEXELS; ++i)
        sum += CHANNELS(texture2D(texture, v_tex_coord + vec2(offsets[i] * step, 0.0))) * weights[i];
    gl_FragColor = sum;
}
