#pragma once
// "pixmap": a 2D texture filled from a pixel stream. The node owns a floating-point pixel buffer
// (RGBA, and optionally a single-channel auxiliary plane), both planes zeroed when made, of the
// size of its two animatable properties (clamped to 1-2048). The first texture request of a frame
// hands the buffer to the connected pixel source and uploads the colour plane of the buffer it
// returns (at most once per frame; with freeze set only after a property changed); the auxiliary
// plane of the node's own buffer is uploaded into the auxiliary texture at every request of it.
// Mipmaps are generated after each upload when the filter asks for them and the driver has
// glGenerateMipmapEXT (else the base filter is used).

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/texture_choices.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct PixmapTextureNodeSlots {
    enum Inputs : std::uint32_t { pixelStream };
    enum StaticProps : std::uint32_t {
        format,
        auxPlane,
        minFilter,
        magFilter,
        wrapS,
        wrapT,
        anisotropy
    };
    enum DynamicProps : std::uint32_t { width, height, freeze };
};

// The largest side of the buffer and the textures.
constexpr std::int32_t pixmapMaxSide = 2048;

template <auto Slot>
using PixmapSide = PropFilter<IntPropImpl<SlotTag<Slot>>, Util::Filter::Clamp<1, pixmapMaxSide>>;

using PixmapTextureNodeBase = NodeImpl<
    Texture2dSource, InputTypes<SinkImpl<StreamType_pixel, PixelSource>>,
    StaticPropTypes<
        TextureEnum<PixmapTextureNodeSlots::format>, TextureFlag<PixmapTextureNodeSlots::auxPlane>,
        TextureEnum<PixmapTextureNodeSlots::minFilter>,
        TextureEnum<PixmapTextureNodeSlots::magFilter>, TextureEnum<PixmapTextureNodeSlots::wrapS>,
        TextureEnum<PixmapTextureNodeSlots::wrapT>,
        BoundedFloatPropImpl<SlotTag<PixmapTextureNodeSlots::anisotropy>>>,
    DynamicPropTypes<PixmapSide<PixmapTextureNodeSlots::width>,
                     PixmapSide<PixmapTextureNodeSlots::height>,
                     IntPropImpl<SlotTag<PixmapTextureNodeSlots::freeze>>>>;

class PixmapTextureNode : public PixmapTextureNodeBase {
public:
    static constexpr const char* key = "pixmap";

    // GL_SRGB with an auxiliary plane, linear filters, clamped to the edges, 256 x 256, refilled
    // every frame.
    PixmapTextureNode();
    const char* label() const override { return key; }

    // The main texture, then the pixel buffer.
    void createResources() override;
    // Drops both textures and the buffer.
    void releaseResources() override;
    // While the resources exist: drops the auxiliary texture, then makes the buffer again (for
    // auxPlane) or the main texture (for any other property).
    void staticPropChanged(StaticProperty* property) override;

    // Refilled at the first request of a frame: a main texture that could not be made is made
    // again; a new size makes the texture and the buffer again. A returned buffer that is empty,
    // has no colour plane or is larger than the texture is not uploaded.
    std::shared_ptr<Ky::Texture> texture() override;
    // Empty without the auxiliary plane; the index is ignored.
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override;

    const std::shared_ptr<PixelSource::PixelBuffer>& pixelBuffer() const { return buffer_; }
    // The effective size, each side clamped to 1-2048.
    std::int32_t width() const {
        return typedDynamicProp<PixmapTextureNodeSlots::width>()->value();
    }
    std::int32_t height() const {
        return typedDynamicProp<PixmapTextureNodeSlots::height>()->value();
    }

private:
    void createMainTexture();
    void createBuffer();
    std::shared_ptr<Ky::Texture> createTexture(std::uint32_t format);
    bool hasAuxPlane() const;
    std::uint32_t minFilter() const;
    // Uploads count-channel float pixels of width x height into texture, then its mipmaps.
    void upload(const Ky::Texture& texture, const float* pixels, std::int32_t width,
                std::int32_t height, std::uint32_t pixelFormat);

    std::shared_ptr<Ky::Texture> main_;
    std::shared_ptr<Ky::Texture> aux_;
    std::shared_ptr<PixelSource::PixelBuffer> buffer_;
};

void registerPixmapTextureNode(NodeRegistry& registry);

} // namespace Kyed::Effect
