#version 120
// A column's colour: the colour image where the column stands.
uniform sampler2D texture;
varying vec2 v_in;

void main() {
    gl_FragColor = texture2D(texture, v_in);
}
