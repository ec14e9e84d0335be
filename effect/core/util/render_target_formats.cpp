/*
 * Defines the shared table of GL internal formats from which nodes choose.
 */
#include "effect/core/util/render_target_formats.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect::Util {

// The extern declaration carries no array size, so the closing entry with 0 and a null pointer
// marks the end and must stay last.
const EnumChoice renderTargetFormats[] = {
    {GL_RGB, ""},
    {GL_RGBA, ""},
    {GL_SRGB, ""},
    {GL_SRGB_ALPHA, ""},
    {GL_RGB16F, ""},
    {GL_RGBA16F, ""},
    {GL_R11F_G11F_B10F, ""},
    {GL_RGB32F, ""},
    {GL_RGBA32F, ""},
    {GL_LUMINANCE, ""},
    {GL_LUMINANCE_ALPHA, ""},
    {GL_LUMINANCE16F_ARB, ""},
    {GL_LUMINANCE_ALPHA16F_ARB, ""},
    {GL_LUMINANCE32F_ARB, ""},
    {GL_LUMINANCE_ALPHA32F_ARB, ""},
    {GL_SLUMINANCE, ""},
    {GL_SLUMINANCE_ALPHA, ""},
    {0, nullptr},
};

} // namespace Kyed::Effect::Util
