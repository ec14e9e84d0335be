Scales the glow by "scale" before it is added.

#insert "fragment_declarations"
uniform float scale;
#endpatch

#insert "glow_scale"
    glow *= scale;
#endpatch
