/*
 * Makes and drops a variance light's GL objects as one set. make() begins with release(), so a
 * repeated call never mixes old and new targets, and the map stays in the caller's slot
 * throughout.
 */
#include "effect/nodes/light/variance_targets.h"

#include "effect/core/util/square_textures.h"
#include "effect/core/util/variance_target.h"
#include "gfx/objects/frame_buffer.h"
#include "gfx/objects/texture.h"

namespace Kyed::Effect {

void VarianceTargets::make(const VarianceSettings& settings, bool blurred,
                           std::shared_ptr<Ky::Texture>& map) {
    release(map);
    try {
        Util::createVarianceTarget(settings.mapSize, settings.mapFilter,
                                   std::uint32_t(settings.samples), render_, resolve_, map,
                                   settings.anisotropy);
    } catch (...) {
        release(map);
        throw;
    }
    // Read from the attachment, not from settings.samples, because the driver may grant no
    // multisampled buffer even when samples were asked for.
    multisampled_ = render_->attachment(0).renderBuffer != nullptr;
    minFilter_ = settings.mapFilter;
    if (blurred)
        makeBlurSource(map);
}

void VarianceTargets::release(std::shared_ptr<Ky::Texture>& map) {
    render_.reset();
    resolve_.reset();
    blurSource_.reset();
    map.reset();
    multisampled_ = false;
}

void VarianceTargets::makeBlurSource(const std::shared_ptr<Ky::Texture>& map) {
    blurSource_ = Util::makeSquareTexture2d(map->width(), map->internalFormat());
}

} // namespace Kyed::Effect
