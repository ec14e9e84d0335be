#version 110
// One corner of a particle's sprite. "position" holds the particle's eye-space centre and, in w,
// how far it lies from its sharper level towards the next; the corner (-1 or 1 on each axis)
// comes as the vertex. The sprite is spread after the projection, so it faces the screen; its
// size is corrected for the viewport's aspect.
attribute vec4 position;
uniform vec2 particle_size;
uniform float fog_density;
varying vec2 v_tex_coord;
varying float v_blend;
varying float v_fog;

void main() {
    vec4 centre = gl_ProjectionMatrix * vec4(position.xyz, 1.0);
    gl_Position = centre + vec4(gl_Vertex.xy * particle_size * centre.w, 0.0, 0.0);
    v_tex_coord = gl_Vertex.xy * 0.5 + 0.5;
    v_blend = position.w;
    v_fog = exp(-fog_density * max(-position.z, 0.0));
}
