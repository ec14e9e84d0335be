/*
 * Computes static 2D and 3D noise textures and decides when to do so. init(), staticPropChanged()
 * and createResources() all lead to generate(), which turns the props into a lattice and passes it
 * with the seed and the held texture to perlinTexture(). That function fills the texels, in a
 * mapped buffer or an array, and returns the texture to hold from then on. The persistent prop
 * decides whether the texture may exist while the node is inactive.
 */
#include "effect/nodes/generators/perlin_texture_nodes.h"

#include "effect/core/graph/node_registration.h"
#include "effect/core/util/gradient_noise.h"
#include "effect/nodes/generators/luminance_upload.h"
#include "effect/nodes/generators/noise_fill.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/texture.h"

#include <vector>

namespace Kyed::Effect {

namespace {

constexpr std::int32_t largestSeed = 2147483647;

// The gradient table of the dimension and the fill.
template <int Dimensions>
void fillPerlin(float* texels, const NoiseLattice& lattice, std::uint32_t seed) {
    // The branch is settled at compile time because the gradient tables of the two dimensions are
    // different types. The table is local and rebuilt for each fill, so nothing but the texture
    // outlives a generation.
    if constexpr (Dimensions == 2) {
        Util::Gradients2d gradients;
        Util::makeGradients2d(gradients, seed);
        fillNoise2d(texels, lattice, gradients);
    } else {
        Util::Gradients3d gradients;
        Util::makeGradients3d(gradients, seed);
        fillNoise3d(texels, lattice, gradients);
    }
}

template <int Dimensions>
std::shared_ptr<Ky::Texture> uploadPerlin(std::uint32_t side, const float* data,
                                          const std::shared_ptr<Ky::Texture>& current) {
    if constexpr (Dimensions == 2)
        return uploadLuminanceTexture2d(side, data, current);
    else
        return uploadLuminanceTexture3d(side, data, current);
}

// A texture of the lattice, filled straight into a fresh pixel-unpack buffer where there are
// pixel buffers, else through a temporary array.
template <int Dimensions>
std::shared_ptr<Ky::Texture> perlinTexture(const NoiseLattice& lattice, std::uint32_t seed,
                                           const std::shared_ptr<Ky::Texture>& current) {
    // This counts floats, one per texel: side 256 in 2D needs 65536, side 32 in 3D needs 32768.
    const std::size_t count = texelCount(lattice.side, Dimensions);
    // A texture of another side (the size prop changed while it lived) is replaced, not updated.
    const std::shared_ptr<Ky::Texture> reused =
        current && current->width() == static_cast<std::int32_t>(lattice.side) ? current : nullptr;
    if (!hasPixelBufferObjects()) {
        std::vector<float> texels(count);
        fillPerlin<Dimensions>(texels.data(), lattice, seed);
        return uploadPerlin<Dimensions>(lattice.side, texels.data(), reused);
    }
    const std::shared_ptr<Ky::HwBuffer> buffer = createUnpackBuffer(count);
    // This returns current and not reused: after a size change reused is empty, and returning it
    // would lose the texture the node still has. The same holds for the failed mapping below.
    if (!buffer)
        return current;
    MappedUnpackBuffer mapped(buffer);
    if (mapped.texels() == nullptr)
        return current;
    fillPerlin<Dimensions>(mapped.texels(), lattice, seed);
    // Unmapping must come after the last write and before the upload, because GL may not source
    // texels from a mapped buffer. The null pointer passed next selects the unpack buffer as the
    // source.
    mapped.unmap();
    return uploadPerlin<Dimensions>(lattice.side, nullptr, reused);
}

} // namespace

template <const PerlinTextureClass& C> PerlinTextureNode<C>::PerlinTextureNode() {
    this->template typedStaticProp<Slots::textureSize>()->init("", 1, 4096, C.textureSize);
    this->template typedStaticProp<Slots::levels>()->init("", 1, 4096, C.levels);
    if constexpr (C.kind != NoiseKind::Noise)
        this->template typedStaticProp<Slots::octaves>()->init("", 1, 4096, C.octaves);
    this->template typedStaticProp<Slots::seed>()->init("", 1, largestSeed, 1);
    this->template typedStaticProp<Slots::persistent>()->init("", false);
}

template <const PerlinTextureClass& C> void PerlinTextureNode<C>::init() {
    // A persistent node gets its texture here; another one without resources does nothing and
    // waits for createResources().
    staticPropChanged(nullptr);
}

template <const PerlinTextureClass& C>
void PerlinTextureNode<C>::staticPropChanged(StaticProperty*) {
    // The prop that changed is not looked at, so a change of persistent itself also lands here:
    // switching it on while inactive makes the texture at once.
    if (this->hasResources() || persistent())
        generate();
}

template <const PerlinTextureClass& C> void PerlinTextureNode<C>::createResources() {
    // A persistent node that is activated again keeps its texture and skips the work. If an
    // earlier generation failed and left nothing, this tries again.
    if (!texture_)
        generate();
}

template <const PerlinTextureClass& C> void PerlinTextureNode<C>::releaseResources() {
    if (!persistent())
        texture_.reset();
}

template <const PerlinTextureClass& C> bool PerlinTextureNode<C>::persistent() const {
    return this->template typedStaticProp<Slots::persistent>()->value();
}

template <const PerlinTextureClass& C> void PerlinTextureNode<C>::generate() {
    std::int32_t octaves = 0;
    if constexpr (C.kind != NoiseKind::Noise)
        octaves = this->template typedStaticProp<Slots::octaves>()->value();
    // The limit depends on the dimension because the props allow 4096 for both: a 3D request of
    // 4096 is cut to 256 at most, since the texel count grows with the cube of the side.
    const std::int32_t limit = C.dimensions == 2 ? noiseSideLimit2d() : noiseSideLimit3d();
    // The 2D plasma defaults (256, 6 levels, 5 octaves) give L = min(8, 6) = 6 and min(5, 5) = 5
    // octaves, from cell 32 with period 8 up to frequency 1/2 with period 128. The 3D plasma
    // defaults (32, 6, 5) give L = 5 and so 4 octaves, from cell 16 with period 2.
    const NoiseLattice lattice =
        noiseLattice(C.kind, this->template typedStaticProp<Slots::textureSize>()->value(),
                     this->template typedStaticProp<Slots::levels>()->value(), octaves, limit);
    // The prop is bounded to 1 and above, so the conversion to unsigned keeps the value.
    const auto seed =
        static_cast<std::uint32_t>(this->template typedStaticProp<Slots::seed>()->value());
    texture_ = perlinTexture<C.dimensions>(lattice, seed, texture_);
}

// These instantiations emit the members defined above. A new PerlinTextureClass constant needs a
// line here as well as its alias and register function.
template class PerlinTextureNode<perlinNoise2d>;
template class PerlinTextureNode<perlinNoise3d>;
template class PerlinTextureNode<perlinPlasma2d>;
template class PerlinTextureNode<perlinPlasma3d>;
template class PerlinTextureNode<perlinTurbulence2d>;
template class PerlinTextureNode<perlinTurbulence3d>;

void registerPerlinNoise2dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinNoise2dNode>(registry);
}

void registerPerlinNoise3dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinNoise3dNode>(registry);
}

void registerPerlinPlasma2dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinPlasma2dNode>(registry);
}

void registerPerlinPlasma3dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinPlasma3dNode>(registry);
}

void registerPerlinTurbulence2dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinTurbulence2dNode>(registry);
}

void registerPerlinTurbulence3dNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinTurbulence3dNode>(registry);
}

} // namespace Kyed::Effect
