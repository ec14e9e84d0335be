#pragma once
// The 1D noise texture: n values of white noise in [0, 1] from Park and Miller's generator seeded
// with 23, the same on every run and every activation, as a GL_LUMINANCE texture made on
// activation and dropped on deactivation. No inputs.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/texture_source.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct Noise1dNodeSlots {
    // The width: the largest power of two not above the value, at least 2, then clamped to the
    // driver's largest texture.
    enum StaticProps : std::uint32_t { textureSize };
};

class Noise1dNode
    : public NodeImpl<
          Texture1dSource, Detail::EmptyTypes<void>,
          StaticPropTypes<PropFilter<IntPropImpl<SlotTag<Noise1dNodeSlots::textureSize>>,
                                     Util::Filter::PowerOf2>>,
          Detail::EmptyTypes<void>> {
public:
    static constexpr const char* key = "noise.1d";

    // Width 128.
    Noise1dNode();

    const char* label() const override { return key; }

    // A new texture every time.
    void createResources() override;
    void releaseResources() override;
    // Empty while inactive.
    std::shared_ptr<Ky::Texture> texture() override { return texture_; }

    // The texture width of the current props.
    std::int32_t width() const;

private:
    std::shared_ptr<Ky::Texture> texture_;
};

// The values of the texels in order: draw i of the generator seeded with 23, as (r - 1) / 2^31.
void fillWhiteNoise(float* texels, std::size_t count);

// Registers Noise1dNode under its key, listed in no category.
void registerNoise1dNode(NodeRegistry& registry);

} // namespace Kyed::Effect
