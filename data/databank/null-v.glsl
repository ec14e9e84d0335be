#version 120
// The fallback program's vertex stage: the fixed-function transform.

void main() {
    gl_Position = ftransform();
}
