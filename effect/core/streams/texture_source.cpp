/*
 * Supplies the default behaviour of texture sources: drawing one previews its current texture, and
 * a 2D source has no further textures and no frame buffer.
 */
#include "effect/core/streams/texture_source.h"

#include "effect/core/streams/texture_preview.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

void TextureSource::render() {
    // The local pointer keeps the texture alive while it is drawn.
    if (const std::shared_ptr<Ky::Texture> shown = texture())
        drawTexturePreview(*shown);
}

std::shared_ptr<Ky::Texture> Texture2dSource::auxTexture(std::uint32_t) {
    return {};
}

bool Texture2dSource::hasFrameBuffer() {
    return false;
}

void Texture2dSource::renderContent() {
    render();
}

std::shared_ptr<Ky::FrameBuffer> Texture2dSource::frameBuffer() {
    return {};
}

} // namespace Kyed::Effect
