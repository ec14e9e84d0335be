The source's share in the focal blur: 1 within half the focus radius of the focus point (window
pixels), falling smoothly to 0 at the focus radius ("focus_radius" is its square).

#insert "fragment_declarations"
uniform vec2 focus;
uniform float focus_radius;

float source_weight() {
    vec2 offset = gl_FragCoord.xy - focus;
    float outer = max(focus_radius, 1.0e-6);
    return 1.0 - smoothstep(0.25 * outer, outer, dot(offset, offset));
}
#endpatch
