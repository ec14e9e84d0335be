/*
 * Copies the layer's defaults and overwrites five fields, so a change to those defaults reaches
 * the frame textures through each field not set here.
 */
#include "effect/nodes/texture/frame_texture_params.h"

#include "gfx/binding/gl_api.h"

namespace Kyed::Effect {

Ky::TextureParams frameTextureParams(bool srgb) {
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.minFilter = GL_LINEAR;
    params.magFilter = GL_LINEAR;
    params.wrapS = GL_CLAMP_TO_EDGE;
    params.wrapT = GL_CLAMP_TO_EDGE;
    params.srgb = srgb;
    return params;
}

} // namespace Kyed::Effect
