// The frames' R'G'B' made linear (the sRGB transfer undone), for a frame buffer that holds
// linear values which the output stage encodes.

#insert "declarations"
vec3 linearFromSrgb(vec3 c) {
    vec3 low = c * 0.0773994;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(low, high, vec3(greaterThan(c, vec3(0.04045))));
}
#endpatch

#insert "frame-color"
    color.rgb = linearFromSrgb(color.rgb);
#endpatch
