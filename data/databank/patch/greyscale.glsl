// The lit surface in grey: its luminance (Rec. 709 weights) in every channel.

#insert "surface-color"
    color.rgb = vec3(dot(color.rgb, vec3(0.2126, 0.7152, 0.0722)));
#endpatch
