/*
 * Holds the choice tables and anisotropy bound for the variance lights' static properties.
 */
#include "effect/nodes/light/variance_settings.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"

namespace Kyed::Effect {

const EnumChoice varianceMapFilterChoices[4] = {
    {GL_LINEAR, ""}, {GL_LINEAR_MIPMAP_NEAREST, ""}, {GL_LINEAR_MIPMAP_LINEAR, ""}, {0, nullptr}};

const EnumChoice varianceBlurKindChoices[3] = {{0, ""}, {1, ""}, {0, nullptr}};

float varianceAnisotropyMaximum() {
    // A reported limit of 8 gives 8; 1 or 0 gives 16.
    const float limit = Ky::glLimits().maxAnisotropy;
    return limit > 1.0f ? limit : 16.0f;
}

} // namespace Kyed::Effect
