// The mask texture on unit 2 scales the mixed colour channel by channel: white shows the
// picture, black hides it, and the mask's alpha scales the picture's alpha.

#insert "declarations"
uniform sampler2D mask;
#endpatch

#insert "output-color"
    color *= texture2D(mask, v_tex_coord);
#endpatch
