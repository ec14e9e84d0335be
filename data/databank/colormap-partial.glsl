Makes a colour mapping partial: the result mixes the unmapped and the mapped colour by "opacity".

#insert "fragment_declarations"
uniform float opacity;
#endpatch

#replace "fragment_output"
    gl_FragColor = vec4(mix(color.rgb, mapped, opacity), color.a);
#endpatch
