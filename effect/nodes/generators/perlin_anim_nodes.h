#pragma once
// The animated noise textures: a square GL_LUMINANCE texture cut through 3D noise at a third
// coordinate, the animatable `phase` (its absolute value). Whenever the timeline changes the
// phase the texture is computed again, once, the next time it is asked for, and streamed to GL
// through two pixel-unpack buffers used in turn (or an array where there are none), updating the
// same texture object in place. Plain noise, plasma and turbulence follow the lattice rules of the
// static noise nodes. No clock is read: time enters only through the phase.

#include "base/block_pool.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/texture_source.h"
#include "effect/core/util/gradient_noise.h"
#include "effect/nodes/generators/class_names.h"
#include "effect/nodes/generators/noise_lattice.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace Ky {
class HwBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;

// The props of the animated plain noise node, in stored order.
struct PerlinNoiseAnimNodeSlots {
    enum StaticProps : std::uint32_t {
        textureSize, // requested side, 1 to 4096
        levels,      // caps the lattice levels, 1 to 4096
        seed,        // of the gradient table, 1 to 2147483647
        srgbEncode,  // sRGB-encode the values where sRGB textures are not usable
    };
    enum DynamicProps : std::uint32_t { phase };
};

// The props of the animated plasma and turbulence nodes, in stored order.
struct PerlinOctaveAnimNodeSlots {
    enum StaticProps : std::uint32_t {
        textureSize,
        levels,
        octaves, // caps the octaves summed, 1 to 4096
        seed,
    };
    enum DynamicProps : std::uint32_t { phase };
};

// What sets one class of animated noise node apart.
struct PerlinAnimClass {
    NoiseKind kind;
    const char* key;
    const char* olderKey;
    const char* label;
    std::int32_t levels; // the defaults
    std::int32_t octaves;
};

namespace Detail {

using PerlinPhaseProps = DynamicPropTypes<
    PropFilter<FloatPropImpl<SlotTag<PerlinNoiseAnimNodeSlots::phase>>, Util::Filter::Abs>>;

using PerlinNoiseAnimProps =
    StaticPropTypes<BoundedIntPropImpl<SlotTag<PerlinNoiseAnimNodeSlots::textureSize>>,
                    BoundedIntPropImpl<SlotTag<PerlinNoiseAnimNodeSlots::levels>>,
                    BoundedIntPropImpl<SlotTag<PerlinNoiseAnimNodeSlots::seed>>,
                    BoolPropImpl<SlotTag<PerlinNoiseAnimNodeSlots::srgbEncode>>>;
using PerlinOctaveAnimProps =
    StaticPropTypes<BoundedIntPropImpl<SlotTag<PerlinOctaveAnimNodeSlots::textureSize>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveAnimNodeSlots::levels>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveAnimNodeSlots::octaves>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveAnimNodeSlots::seed>>>;

template <const PerlinAnimClass& C> struct PerlinAnimTypes {
    static constexpr bool plain = C.kind == NoiseKind::Noise;
    using Slots = std::conditional_t<plain, PerlinNoiseAnimNodeSlots, PerlinOctaveAnimNodeSlots>;
    using Props = std::conditional_t<plain, PerlinNoiseAnimProps, PerlinOctaveAnimProps>;
    using Base = NodeImpl<Texture2dSource, EmptyTypes<void>, Props, PerlinPhaseProps>;
};

} // namespace Detail

template <const PerlinAnimClass& C>
class PerlinAnimNode : public ClassNames<typename Detail::PerlinAnimTypes<C>::Base, C> {
public:
    using Slots = typename Detail::PerlinAnimTypes<C>::Slots;

    // Side 256, the class's levels and octaves, seed 1, no sRGB encoding, phase 0.
    PerlinAnimNode();
    ~PerlinAnimNode() override;

    // Version 1 for plain noise (which gained srgbEncode), else 0.
    std::uint16_t formatVersion() const override;
    // Plain noise records of version 0 lack srgbEncode, which then stays false.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // "" for plain noise, else the default.
    const char* infoText() const override;

    // staticPropChanged with no prop.
    void init() override;
    // With resources, a complete rebuild; otherwise nothing.
    void staticPropChanged(StaticProperty* property) override;
    // The gradient table, the two buffers (or the array) and the first texture.
    void createResources() override;
    // Frees the buffers, the array and the texture.
    void releaseResources() override;
    // Regenerates first when a prop changed since the last time, then clears that flag.
    std::shared_ptr<Ky::Texture> texture() override;

private:
    // Fills and uploads through buffer A (then swaps A and B) or the array; nothing without them.
    void generate();
    NoiseLattice lattice() const;
    void fill(float* texels) const;

    Util::Gradients3d gradients_{}; // made from the seed by createResources
    std::shared_ptr<Ky::Texture> texture_;
    std::shared_ptr<Ky::HwBuffer> front_; // A: filled by the next generation
    std::shared_ptr<Ky::HwBuffer> back_;  // B
    Kyen::PooledVector<float> texels_;    // only without the two buffers
};

inline constexpr PerlinAnimClass perlinNoise2dAnim{
    NoiseKind::Noise, "perlin.noise.2d.anim", "perlin-anim-noise2d", "noise.2d.anim", 3, 0};
inline constexpr PerlinAnimClass perlinPlasma2dAnim{
    NoiseKind::Plasma, "perlin.plasma.2d.anim", "perlin-anim-plasma2d", "plasma.2d.anim", 6, 4};
inline constexpr PerlinAnimClass perlinTurbulence2dAnim{
    NoiseKind::Turbulence, "perlin.turb.2d.anim", "perlin-anim-turb2d", "turb.2d.anim", 6, 3};

using PerlinNoise2dAnimNode = PerlinAnimNode<perlinNoise2dAnim>;
using PerlinPlasma2dAnimNode = PerlinAnimNode<perlinPlasma2dAnim>;
using PerlinTurbulence2dAnimNode = PerlinAnimNode<perlinTurbulence2dAnim>;

// Each registers its class under its older key, then under its key, listed in no category.
void registerPerlinNoise2dAnimNode(NodeRegistry& registry);
void registerPerlinPlasma2dAnimNode(NodeRegistry& registry);
void registerPerlinTurbulence2dAnimNode(NodeRegistry& registry);

} // namespace Kyed::Effect
