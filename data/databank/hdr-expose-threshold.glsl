Keeps what lies above "threshold" of the exposed colour, stretched back to [0, 1] by
"inv_1m_threshold" (1 / (1 - threshold)).

#insert "fragment_declarations"
uniform float threshold;
uniform float inv_1m_threshold;
#endpatch

#insert "bright_color"
    color = max(color - vec3(threshold), vec3(0.0)) * inv_1m_threshold;
#endpatch
