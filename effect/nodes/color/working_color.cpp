/*
 * Settles, on each call, whether a linear colour is sRGB-encoded before GL gets it.
 */
#include "effect/nodes/color/working_color.h"

#include "base/colour_space.h"
#include "gfx/binding/gl_features.h"

namespace Kyed::Effect {

Kyen::Rgba toWorkingColor(const Kyen::Rgba& linear) {
    return hasSrgbTextures() ? linear : linearToSrgb(linear);
}

} // namespace Kyed::Effect
