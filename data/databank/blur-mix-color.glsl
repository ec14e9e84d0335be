The source's share in the mixed blur: the source opacity.

#insert "fragment_declarations"
uniform float source_opacity;

float source_weight() {
    return source_opacity;
}
#endpatch
