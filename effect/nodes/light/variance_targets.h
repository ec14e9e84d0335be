#pragma once
// VarianceTargets: the GL objects behind a variance light's 2D map (variance_light_node.h): the
// frame buffer the scene is drawn into (through a multisampled colour buffer when the driver
// granted one, else straight into a texture attached at each pass), the frame buffer that
// resolves and blurs into the map, and the blur source, a texture of the map's size and format
// that the scene is drawn into when a blur follows. The map itself lives in the light state; its
// slot is handed in. Main thread only.

#include "effect/nodes/light/variance_settings.h"

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class VarianceTargets {
public:
    // Drops the old targets, then makes the map in its slot and the frame buffers
    // (Util::createVarianceTarget of mapSize, mapFilter, samples and anisotropy), and the blur
    // source when blurred. When that throws ("variance: ..."), holds nothing, the slot emptied.
    void make(const VarianceSettings& settings, bool blurred, std::shared_ptr<Ky::Texture>& map);
    // Drops the frame buffers, the blur source and the map in its slot.
    void release(std::shared_ptr<Ky::Texture>& map);

    // A texture of the map's edge and format, linear, clamped to the edge, without mipmaps.
    void makeBlurSource(const std::shared_ptr<Ky::Texture>& map);
    void dropBlurSource() { blurSource_.reset(); }

    // Both frame buffers exist.
    bool complete() const { return render_ && resolve_; }
    const std::shared_ptr<Ky::FrameBuffer>& render() const { return render_; }
    const std::shared_ptr<Ky::FrameBuffer>& resolve() const { return resolve_; }
    const std::shared_ptr<Ky::Texture>& blurSource() const { return blurSource_; }
    // Whether the scene is drawn into a multisampled colour buffer that needs resolving.
    bool multisampled() const { return multisampled_; }
    // The minification filter the map was made with.
    std::uint32_t minFilter() const { return minFilter_; }

private:
    std::shared_ptr<Ky::FrameBuffer> render_;
    std::shared_ptr<Ky::FrameBuffer> resolve_;
    std::shared_ptr<Ky::Texture> blurSource_;
    bool multisampled_ = false;
    std::uint32_t minFilter_ = 0;
};

} // namespace Kyed::Effect
