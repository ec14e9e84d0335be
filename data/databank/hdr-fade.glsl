Fades the result towards the unprocessed image by "source_opacity".

#insert "fragment_declarations"
uniform float source_opacity;
#endpatch

#insert "fragment_final"
    color = mix(color, source.rgb, source_opacity);
#endpatch
