Mixes the blurred colour with the unblurred source (on the unit of "texture_source", its
coordinates in texture coordinate set 1) by the share source_weight(), which a second patch
defines.

#insert "vertex_declarations"
varying vec2 v_source_coord;
#endpatch

#insert "vertex_main"
    v_source_coord = gl_MultiTexCoord1.xy;
#endpatch

#insert "fragment_declarations"
uniform sampler2D texture_source;
varying vec2 v_source_coord;
#endpatch

#replace "fragment_output"
    gl_FragColor = mix(color, CHANNELS(texture2D(texture_source, v_source_coord)), source_weight());
#endpatch
