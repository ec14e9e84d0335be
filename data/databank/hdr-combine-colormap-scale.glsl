With a scaled glow and a colour cube: the scaled glow may reach far above 1, so it is limited to
what the cube can show before it is added.

#insert "glow_scale"
    glow = min(glow, vec3(1.0));
#endpatch
