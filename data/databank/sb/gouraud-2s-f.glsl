#include "gouraud-f.glsl"
// The two-sided variant: the same stage, whose prologue defines SB_TWO_SIDED.
