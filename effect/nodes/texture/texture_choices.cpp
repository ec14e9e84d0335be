/*
 * Holds the filter and wrap lists for the texture nodes' sampling properties, and picks the wrap
 * list and the anisotropy limit that suit the running driver.
 */
#include "effect/nodes/texture/texture_choices.h"

#include "gfx/binding/gl_api.h"
#include "gfx/binding/gl_context.h"
#include "gfx/binding/gl_features.h"

namespace Kyed::Effect::TextureChoices {

const EnumChoice minFilters[] = {
    {GL_LINEAR, ""},
    {GL_NEAREST, ""},
    {GL_LINEAR_MIPMAP_LINEAR, ""},
    {GL_LINEAR_MIPMAP_NEAREST, ""},
    {GL_NEAREST_MIPMAP_LINEAR, ""},
    {GL_NEAREST_MIPMAP_NEAREST, ""},
    {0, nullptr},
};

const EnumChoice magFilters[] = {{GL_LINEAR, ""}, {GL_NEAREST, ""}, {0, nullptr}};

const EnumChoice wrapModes[] = {
    {GL_CLAMP, ""},           {GL_REPEAT, ""},          {GL_CLAMP_TO_EDGE, ""},
    {GL_CLAMP_TO_BORDER, ""}, {GL_MIRRORED_REPEAT, ""}, {0, nullptr},
};

const EnumChoice wrapModesBefore14[] = {
    {GL_CLAMP, ""}, {GL_REPEAT, ""}, {GL_CLAMP_TO_EDGE, ""}, {GL_CLAMP_TO_BORDER, ""}, {0, nullptr},
};

// GL_MIRRORED_REPEAT became core in OpenGL 1.4, so a 1.3 context gets the list without it.
const EnumChoice* wrapModesOfDriver() {
    return glVersion().atLeast(1, 4) ? wrapModes : wrapModesBefore14;
}

// A driver maximum of 8 is returned as it is; 1 or 0 becomes 2.
float anisotropyMaximum() {
    const float maximum = Ky::glLimits().maxAnisotropy;
    return maximum > 1.0f ? maximum : 2.0f;
}

} // namespace Kyed::Effect::TextureChoices
