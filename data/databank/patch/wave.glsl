// A travelling wave: every vertex moves along its normal by
// wave_amplitude * sin(dot(position, wave_direction) * wave_frequency + wave_phase), in model
// space, so that the shadow passes see the same shape. Nothing moves while the amplitude is 0.

#insert "declarations"
uniform float wave_amplitude;
uniform float wave_frequency;
uniform float wave_phase;
uniform vec3 wave_direction;
#endpatch

#insert "model-space"
    {
        vec3 unitNormal = normal * inversesqrt(max(dot(normal, normal), 1e-12));
        float along = dot(position.xyz, wave_direction) * wave_frequency + wave_phase;
        position.xyz += unitNormal * (wave_amplitude * sin(along));
    }
#endpatch
