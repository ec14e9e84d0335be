// The hex field's columns, for every stage of the bank's programs: each vertex is placed from its
// shape point a_vertex_scale (x and y already scaled, z, and w, the share of the column's height
// it rises by) and its column's record a_tex_offset (the column's texel u, v in the maps and its
// centre x, y): the height read from hex_depth_map at the texel (its target plus its offset, r + a),
// times column_height, raises it.
// The column's colour, hex_color_map at the texel blended into the front colour by hex_color_mix,
// is the material colour of the lit stages. Both maps are read by the vertex stage.

#insert "declarations"
uniform float column_height;
uniform float hex_color_mix;
uniform sampler2D hex_color_map;
uniform sampler2D hex_depth_map;
varying vec4 v_hex_color;
#ifdef SB_VERTEX_STAGE
attribute vec4 a_vertex_scale;
attribute vec4 a_tex_offset;
#else
#define sb_front_color v_hex_color
#endif
#endpatch

#insert "model-space"
    {
        vec4 state = texture2DLod(hex_depth_map, a_tex_offset.xy, 0.0);
        float height = state.r + state.a;
        position = vec4(a_tex_offset.zw + a_vertex_scale.xy,
                        a_vertex_scale.z + a_vertex_scale.w * height * column_height, 1.0);
        vec4 mapped = texture2DLod(hex_color_map, a_tex_offset.xy, 0.0);
        v_hex_color = mix(sb_front_color, vec4(mapped.rgb, sb_front_color.a), hex_color_mix);
    }
#endpatch
