#version 120
// Preview of an orthographic variance map: the mean depth, already 0 to 1, as grey, with the
// standard deviation added in red. "max_value" scales the deviation, which is small.

uniform sampler2D texture;
uniform float max_value;
varying vec2 v_tex_coord;

void main() {
    vec2 moments = texture2D(texture, v_tex_coord).xy;
    float deviation = sqrt(max(moments.y - moments.x * moments.x, 0.0));
    gl_FragColor = vec4(vec3(moments.x) + vec3(deviation * max_value, 0.0, 0.0), 1.0);
}
