// The light-ray programs' falloff along the distance from the light, chosen by one definition
// line of the node (none: constant). t is the distance times "inv_radius"; the square falloff
// takes the squared distance, its "inv_radius" being one over the radius squared.
float rayFalloff(float dist, float invRadius, float power) {
#if defined(FALLOFF_SQUARE)
    return max(1.0 - dist * dist * invRadius, 0.0);
#else
    float t = dist * invRadius;
    float s = max(1.0 - t, 0.0);
#if defined(FALLOFF_LINEAR)
    return s;
#elif defined(FALLOFF_SQRT)
    return sqrt(s);
#elif defined(FALLOFF_LINEAR_2)
    return s * s;
#elif defined(FALLOFF_LINEAR_3)
    return s * s * s;
#elif defined(FALLOFF_LINEAR_4)
    return (s * s) * (s * s);
#elif defined(FALLOFF_LINEAR_X)
    return pow(s, power);
#else
    return t <= 1.0 ? 1.0 : 0.0;
#endif
#endif
}

// Chebyshev's bound on the lit fraction at dist m from a variance texel (mean, mean square).
float rayVarianceShade(vec2 moments, float m, float minVariance, float minPMax) {
    if (m <= moments.x)
        return 1.0;
    float variance = max(moments.y - moments.x * moments.x, minVariance);
    float d = m - moments.x;
    float pMax = variance / (variance + d * d);
    return clamp((pMax - minPMax) / (1.0 - minPMax), 0.0, 1.0);
}
