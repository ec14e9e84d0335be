#pragma once
// The render target of shadow maps: a square depth texture set up for depth comparison, in a
// frame buffer of its own.

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Util {

// Makes a renderTargetSide(size) square depth texture (GL_DEPTH_STENCIL with
// GL_EXT_packed_depth_stencil, else GL_DEPTH_COMPONENT; linear filtering, edges clamped, compare
// mode GL_COMPARE_R_TO_TEXTURE with GL_LEQUAL, border colour (1, 0, 0, 0)) attached at the depth
// point of a new frame buffer, and at the stencil point too when it has stencil; withColour adds
// a GL_RGB colour render buffer at colour point 0. Both outputs are emptied first. A frame buffer
// that is incomplete without colour is made again with colour, because some drivers refuse
// depth-only frame buffers. Throws std::runtime_error "failed to create depth texture" when GL
// gives no texture, and the frame buffer's status text when it is incomplete with colour.
void createDepthTexture(std::int32_t size, std::shared_ptr<Ky::Texture>& texture,
                        std::shared_ptr<Ky::FrameBuffer>& frameBuffer, bool withColour = false);

} // namespace Kyed::Effect::Util
