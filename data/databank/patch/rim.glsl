// Rim light: rim_color (its alpha the strength) added where the surface turns away from the
// viewer, falling off with the power rim_power (2 while it is unset).

#insert "declarations"
uniform vec4 rim_color;
uniform float rim_power;
#endpatch

#insert "surface-color"
    {
        float facing = max(dot(n, sbViewDirection(p)), 0.0);
        float power = rim_power > 0.0 ? rim_power : 2.0;
        color.rgb += rim_color.rgb * (rim_color.a * pow(1.0 - facing, power));
    }
#endpatch
