// Cel shading: each light's diffuse term falls into toon_bands steps (3 while it is unset).

#insert "declarations"
uniform float toon_bands;
#endpatch

#replace "diffuse-term"
    float bands = toon_bands >= 1.0 ? toon_bands : 3.0;
    diffuse += s * (diffuseWeight * ceil(max(nl, 0.0) * bands) / bands);
#endpatch
