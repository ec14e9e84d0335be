#version 120
// Preview of a point light's variance cube map: the mean distance from the light, 0 to
// "max_value", as grey, with the standard deviation added in red.

uniform samplerCube texture;
uniform float max_value;
varying vec3 v_direction;

void main() {
    vec2 moments = textureCube(texture, v_direction).xy;
    float deviation = sqrt(max(moments.y - moments.x * moments.x, 0.0));
    float scale = 1.0 / max(max_value, 1.0e-6);
    gl_FragColor = vec4(vec3(moments.x * scale) + vec3(deviation * scale, 0.0, 0.0), 1.0);
}
