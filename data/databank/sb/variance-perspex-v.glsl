#include "depth-v.glsl"
// The perspective variance pass transforms as the depth pass does.
