Maps the exposed colour through the colour cube "colormap"; "domain" (scale, offset) takes [0, 1]
to the centres of its first and last texels.

#insert "fragment_declarations"
uniform sampler3D colormap;
uniform vec2 domain;
#endpatch

#insert "mapped_color"
    color = texture3D(colormap, clamp(color, 0.0, 1.0) * domain.x + domain.y).rgb;
#endpatch
