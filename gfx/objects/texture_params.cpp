/*
 * Supplies the default sampling parameters of a texture and the equality of two sets.
 */
#include "gfx/objects/texture.h"

#include "gfx/binding/gl_api.h"

namespace Ky {

const TextureParams TextureParams::defaults = {
    GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT, false, 0.5f, true, 1.0f,
};

// A field added to the struct must be compared here too, or sets differing in it alone pass as
// equal.
bool operator==(const TextureParams& a, const TextureParams& b) {
    return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.wrapS == b.wrapS &&
           a.wrapT == b.wrapT && a.wrapR == b.wrapR && a.compress == b.compress &&
           a.priority == b.priority && a.srgb == b.srgb && a.maxAnisotropy == b.maxAnisotropy;
}

} // namespace Ky
