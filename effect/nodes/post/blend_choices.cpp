/*
 * Two constant tables pair GL blend enumerants with display names for properties that choose a
 * blend factor or equation. Neither table carries its length, so both close with an entry of 0 and
 * a null name.
 */
#include "effect/nodes/post/blend_choices.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

// Only the null name marks the end: GL_ZERO is 0 as well, so the value cannot.
const EnumChoice blendFactorChoices[] = {{GL_ZERO, ""},
                                         {GL_ONE, ""},
                                         {GL_SRC_COLOR, ""},
                                         {GL_ONE_MINUS_SRC_COLOR, ""},
                                         {GL_DST_COLOR, ""},
                                         {GL_ONE_MINUS_DST_COLOR, ""},
                                         {GL_SRC_ALPHA, ""},
                                         {GL_ONE_MINUS_SRC_ALPHA, ""},
                                         {GL_DST_ALPHA, ""},
                                         {GL_ONE_MINUS_DST_ALPHA, ""},
                                         {GL_SRC_ALPHA_SATURATE, ""},
                                         {0, nullptr}};

const EnumChoice blendEquationChoices[] = {
    {GL_FUNC_ADD, ""}, {GL_FUNC_SUBTRACT, ""}, {GL_FUNC_REVERSE_SUBTRACT, ""},
    {GL_MIN, ""},      {GL_MAX, ""},           {0, nullptr}};

} // namespace Kyed::Effect
