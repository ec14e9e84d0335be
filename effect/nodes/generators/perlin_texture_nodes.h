#pragma once
// The static noise textures: plain noise, plasma (a sum of octaves) and turbulence (a sum of
// absolute octaves), each as a square 2D or a cubic 3D GL_LUMINANCE texture computed on the CPU
// from a few integer props. A texture is made when the node is activated and dropped when it is
// deactivated; a persistent node makes it once the project is loaded and keeps it. Nothing in
// them depends on time. They have no inputs.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/generators/class_names.h"
#include "effect/nodes/generators/noise_lattice.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace Kyed::Effect {

class NodeRegistry;

// The props of the plain noise nodes, in stored order.
struct PerlinNoiseNodeSlots {
    enum StaticProps : std::uint32_t {
        textureSize, // requested side, 1 to 4096
        levels,      // caps the lattice levels, 1 to 4096
        seed,        // of the gradient table, 1 to 2147483647
        persistent,  // made after loading and kept while inactive
    };
};

// The props of the plasma and turbulence nodes, in stored order.
struct PerlinOctaveNodeSlots {
    enum StaticProps : std::uint32_t {
        textureSize,
        levels,
        octaves, // caps the octaves summed, 1 to 4096
        seed,
        persistent,
    };
};

// What sets one class of static noise node apart.
struct PerlinTextureClass {
    NoiseKind kind;
    int dimensions; // 2 or 3
    const char* key;
    const char* olderKey;
    const char* label;
    std::int32_t textureSize; // the defaults
    std::int32_t levels;
    std::int32_t octaves; // plasma and turbulence only
};

namespace Detail {

using PerlinNoiseProps =
    StaticPropTypes<BoundedIntPropImpl<SlotTag<PerlinNoiseNodeSlots::textureSize>>,
                    BoundedIntPropImpl<SlotTag<PerlinNoiseNodeSlots::levels>>,
                    BoundedIntPropImpl<SlotTag<PerlinNoiseNodeSlots::seed>>,
                    BoolPropImpl<SlotTag<PerlinNoiseNodeSlots::persistent>>>;
using PerlinOctaveProps =
    StaticPropTypes<BoundedIntPropImpl<SlotTag<PerlinOctaveNodeSlots::textureSize>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveNodeSlots::levels>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveNodeSlots::octaves>>,
                    BoundedIntPropImpl<SlotTag<PerlinOctaveNodeSlots::seed>>,
                    BoolPropImpl<SlotTag<PerlinOctaveNodeSlots::persistent>>>;

template <const PerlinTextureClass& C> struct PerlinTextureTypes {
    using Source = std::conditional_t<C.dimensions == 2, Texture2dSource, Texture3dSource>;
    using Slots =
        std::conditional_t<C.kind == NoiseKind::Noise, PerlinNoiseNodeSlots, PerlinOctaveNodeSlots>;
    using Props =
        std::conditional_t<C.kind == NoiseKind::Noise, PerlinNoiseProps, PerlinOctaveProps>;
    using Base = NodeImpl<Source, EmptyTypes<void>, Props, EmptyTypes<void>>;
};

} // namespace Detail

template <const PerlinTextureClass& C>
class PerlinTextureNode : public ClassNames<typename Detail::PerlinTextureTypes<C>::Base, C> {
public:
    using Slots = typename Detail::PerlinTextureTypes<C>::Slots;

    // The class's defaults, seed 1, not persistent.
    PerlinTextureNode();

    // staticPropChanged with no prop.
    void init() override;
    // Generates when the node has its resources or is persistent; whichever prop changed.
    void staticPropChanged(StaticProperty* property) override;
    // Generates unless a texture is held.
    void createResources() override;
    // Drops the texture unless persistent.
    void releaseResources() override;
    // The texture held; never generates, so empty before the first generation.
    std::shared_ptr<Ky::Texture> texture() override { return texture_; }

private:
    bool persistent() const;
    // Fills and uploads the texels, into the held texture when it has the same side, else into a
    // new one; a refused buffer or mapping keeps the held texture.
    void generate();

    std::shared_ptr<Ky::Texture> texture_;
};

inline constexpr PerlinTextureClass perlinNoise2d{
    NoiseKind::Noise, 2, "perlin.noise.2d", "perlin-noise2d", "noise.2d", 256, 3, 0};
inline constexpr PerlinTextureClass perlinNoise3d{
    NoiseKind::Noise, 3, "perlin.noise.3d", "perlin-noise3d", "noise.3d", 32, 3, 0};
inline constexpr PerlinTextureClass perlinPlasma2d{
    NoiseKind::Plasma, 2, "perlin.plasma.2d", "perlin-plasma2d", "plasma.2d", 256, 6, 5};
inline constexpr PerlinTextureClass perlinPlasma3d{
    NoiseKind::Plasma, 3, "perlin.plasma.3d", "perlin-plasma3d", "plasma.3d", 32, 6, 5};
inline constexpr PerlinTextureClass perlinTurbulence2d{
    NoiseKind::Turbulence, 2, "perlin.turb.2d", "perlin-turb2d", "turb.2d", 256, 6, 4};
inline constexpr PerlinTextureClass perlinTurbulence3d{
    NoiseKind::Turbulence, 3, "perlin.turb.3d", "perlin-turb3d", "turb.3d", 32, 5, 2};

using PerlinNoise2dNode = PerlinTextureNode<perlinNoise2d>;
using PerlinNoise3dNode = PerlinTextureNode<perlinNoise3d>;
using PerlinPlasma2dNode = PerlinTextureNode<perlinPlasma2d>;
using PerlinPlasma3dNode = PerlinTextureNode<perlinPlasma3d>;
using PerlinTurbulence2dNode = PerlinTextureNode<perlinTurbulence2d>;
using PerlinTurbulence3dNode = PerlinTextureNode<perlinTurbulence3d>;

// Each registers its class under its older key, then under its key, listed in no category.
void registerPerlinNoise2dNode(NodeRegistry& registry);
void registerPerlinNoise3dNode(NodeRegistry& registry);
void registerPerlinPlasma2dNode(NodeRegistry& registry);
void registerPerlinPlasma3dNode(NodeRegistry& registry);
void registerPerlinTurbulence2dNode(NodeRegistry& registry);
void registerPerlinTurbulence3dNode(NodeRegistry& registry);

} // namespace Kyed::Effect
