#version 120
// Copies a cube map's texels along the interpolated directions.

uniform samplerCube texture;
varying vec3 v_direction;

void main() {
    gl_FragColor = textureCube(texture, v_direction);
}
