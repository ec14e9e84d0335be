/*
 * Streams a moving slice of 3D noise into one texture. createResources() makes the gradient table
 * and the upload memory, sized from the static props, and generates the first texture. After that
 * texture() checks the changed flag and, when it is set, runs generate(), which fills a buffer
 * through fill() and uploads it. A static prop change instead rebuilds everything, so the buffer
 * sizes and the gradient table stay in step with the props.
 */
#include "effect/nodes/generators/perlin_anim_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/nodes/generators/luminance_upload.h"
#include "effect/nodes/generators/noise_fill.h"
#include "gfx/binding/gl_features.h"
#include "gfx/objects/hw_buffer.h"

#include <cmath>
#include <utility>

namespace Kyed::Effect {

namespace {

constexpr std::int32_t largestAnimSeed = 2147483647;
constexpr std::int32_t defaultSide = 256;

} // namespace

template <const PerlinAnimClass& C> PerlinAnimNode<C>::PerlinAnimNode() {
    this->template typedStaticProp<Slots::textureSize>()->init("", 1, 4096, defaultSide);
    this->template typedStaticProp<Slots::levels>()->init("", 1, 4096, C.levels);
    // This has to be if constexpr: each slot struct lacks the other's name, srgbEncode or octaves,
    // so a plain if would not compile.
    if constexpr (C.kind == NoiseKind::Noise)
        this->template typedStaticProp<Slots::srgbEncode>()->init("", false);
    else
        this->template typedStaticProp<Slots::octaves>()->init("", 1, 4096, C.octaves);
    this->template typedStaticProp<Slots::seed>()->init("", 1, largestAnimSeed, 1);
    this->template typedDynamicProp<Slots::phase>()->init("", 0.0f);
}

template <const PerlinAnimClass& C> PerlinAnimNode<C>::~PerlinAnimNode() = default;

template <const PerlinAnimClass& C> std::uint16_t PerlinAnimNode<C>::formatVersion() const {
    return C.kind == NoiseKind::Noise ? 1 : 0;
}

template <const PerlinAnimClass& C>
void PerlinAnimNode<C>::readProps(DemoReader& reader, std::uint16_t version) {
    if (C.kind != NoiseKind::Noise || version >= 1) {
        Node::readProps(reader, version);
        return;
    }
    // The order is that of the stored record, which goes from the seed straight to the phase.
    // Reading srgbEncode here too would consume bytes that belong to the phase.
    for (std::uint32_t index : {Slots::textureSize, Slots::levels, Slots::seed}) {
        this->staticProp(index)->read(reader);
        reader.check();
    }
    this->dynamicProp(Slots::phase)->read(reader);
    reader.check();
}

template <const PerlinAnimClass& C> const char* PerlinAnimNode<C>::infoText() const {
    return C.kind == NoiseKind::Noise ? "" : Node::infoText();
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::init() {
    staticPropChanged(nullptr);
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::staticPropChanged(StaticProperty*) {
    // Without resources there is nothing to rebuild; createResources() reads the current props
    // when it runs.
    if (!this->hasResources())
        return;
    // Releasing first empties texture_, so the upload that follows starts without a current
    // texture and a changed side cannot meet a texture of the old size. Consumers must ask for the
    // texture again afterwards.
    releaseResources();
    createResources();
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::createResources() {
    const auto seed =
        static_cast<std::uint32_t>(this->template typedStaticProp<Slots::seed>()->value());
    // The table depends on the seed alone, so a phase change reuses it and costs just the fill and
    // the upload.
    Util::makeGradients3d(gradients_, seed);
    const std::size_t count = texelCount(lattice().side, 2);
    if (hasPixelBufferObjects()) {
        front_ = createUnpackBuffer(count);
        back_ = createUnpackBuffer(count);
    }
    // It is both buffers or neither. If one was refused the other is dropped as well, and
    // generate() then finds a non-empty texels_ and takes the array path.
    if (!front_ || !back_) {
        front_.reset();
        back_.reset();
        texels_.assign(count, 0.0f);
    }
    generate();
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::releaseResources() {
    // Swapping with an empty temporary gives the storage back, which clear() would not. An empty
    // texels_ together with empty buffers also makes generate() do nothing while the node is
    // inactive.
    decltype(texels_)().swap(texels_);
    front_.reset();
    back_.reset();
    texture_.reset();
}

template <const PerlinAnimClass& C> std::shared_ptr<Ky::Texture> PerlinAnimNode<C>::texture() {
    // The flag is cleared whether or not generate() uploaded something. After a refused mapping
    // the previous texture is returned until the next prop change, and while inactive the result
    // is empty.
    if (this->propsChanged()) {
        generate();
        this->setPropsChanged(false);
    }
    return texture_;
}

template <const PerlinAnimClass& C> NoiseLattice PerlinAnimNode<C>::lattice() const {
    // Plain noise has no octaves prop; the 0 is harmless because noiseLattice() does not read the
    // argument for that kind.
    std::int32_t octaves = 0;
    if constexpr (C.kind != NoiseKind::Noise)
        octaves = this->template typedStaticProp<Slots::octaves>()->value();
    return noiseLattice(C.kind, this->template typedStaticProp<Slots::textureSize>()->value(),
                        this->template typedStaticProp<Slots::levels>()->value(), octaves,
                        noiseSideLimit2d());
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::fill(float* texels) const {
    const float phase = this->template typedDynamicProp<Slots::phase>()->value();
    bool encode = false;
    if constexpr (C.kind == NoiseKind::Noise)
        encode = this->template typedStaticProp<Slots::srgbEncode>()->value() && !hasSrgbTextures();
    // A phase that is not a number, or not finite, counts as 0.
    fillNoisePlane(texels, lattice(), gradients_, std::isfinite(phase) ? phase : 0.0f, encode);
}

template <const PerlinAnimClass& C> void PerlinAnimNode<C>::generate() {
    // This side must equal the one the buffers or the array were allocated for. It does because
    // static prop changes go through staticPropChanged(), which reallocates them.
    const std::uint32_t side = lattice().side;
    if (front_ && back_) {
        {
            MappedUnpackBuffer mapped(front_);
            if (mapped.texels() != nullptr) {
                fill(mapped.texels());
                // The buffer has to be unmapped before the upload, since GL may not read from a
                // mapped buffer. The null data pointer below then makes GL take the texels from
                // the unpack buffer.
                mapped.unmap();
                texture_ = uploadLuminanceTexture2d(side, nullptr, texture_);
            }
        }
        // Also after a failed mapping: the next generation maps the other buffer.
        std::swap(front_, back_);
    } else if (!texels_.empty()) {
        fill(texels_.data());
        texture_ = uploadLuminanceTexture2d(side, texels_.data(), texture_);
    }
}

// The template's members are defined here and not in the header, so a further PerlinAnimClass
// needs its own instantiation in this list or its users fail to link.
template class PerlinAnimNode<perlinNoise2dAnim>;
template class PerlinAnimNode<perlinPlasma2dAnim>;
template class PerlinAnimNode<perlinTurbulence2dAnim>;

void registerPerlinNoise2dAnimNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinNoise2dAnimNode>(registry);
}

void registerPerlinPlasma2dAnimNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinPlasma2dAnimNode>(registry);
}

void registerPerlinTurbulence2dAnimNode(NodeRegistry& registry) {
    registerOlderKeysFirst<PerlinTurbulence2dAnimNode>(registry);
}

} // namespace Kyed::Effect
