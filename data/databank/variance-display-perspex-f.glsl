#version 120
// Preview of a perspective variance map: the mean distance from the light, 0 to "max_value",
// as grey, with the standard deviation added in red.

uniform sampler2D texture;
uniform float max_value;
varying vec2 v_tex_coord;

void main() {
    vec2 moments = texture2D(texture, v_tex_coord).xy;
    float deviation = sqrt(max(moments.y - moments.x * moments.x, 0.0));
    float scale = 1.0 / max(max_value, 1.0e-6);
    gl_FragColor = vec4(vec3(moments.x * scale) + vec3(deviation * scale, 0.0, 0.0), 1.0);
}
