#pragma once
// "twist-shiny": a cloud of glittering sprites in the cube [-1, 1]^3, each showing one of the
// connected textures. Every colour pass the cloud is pushed from (or towards) a centre and twisted
// about an axis through it, the twist fading with the distance, transformed into eye space on the
// CPU and drawn as additive screen-aligned quads with the depth test and culling off. Depth of
// field is faked: each texture gets a chain of ever more blurred copies, and a particle blends
// the two neighbouring copies that its distance from the focus depth chooses.
//
// The texture chains and the particles are caches: built by the first colour-pass draw after they
// were dropped, dropped when the textures, the counts, the seed or the blur levels change.

#include "base/block_pool.h"
#include "effect/core/blur/blur_passes.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/flow/twist_shiny_particles.h"
#include "gfx/binding/gl_features.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ky {
class FrameBuffer;
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;
struct SceneState;

struct TwistShinyNodeSlots {
    enum Inputs : std::uint32_t { textures };
    enum StaticProps : std::uint32_t { count, seed, levels, largestRadius, linearLevels };
    enum DynamicProps : std::uint32_t {
        size,
        centre,
        axis,
        angle, // degrees
        twistRadius,
        pushRadius,
        pushFactor,
        pushAmount,
        fogDensity,
        focusOnCentre,
        focusOffset,
        focusRange,
    };
};

namespace Detail {
template <TwistShinyNodeSlots::DynamicProps Slot>
using AbsFloat = PropFilter<FloatPropImpl<SlotTag<Slot>>, Util::Filter::Abs>;
} // namespace Detail

using TwistShinyNodeBase = NodeImpl<
    SceneSource, InputTypes<Texture2dSink>,
    StaticPropTypes<
        PropFilter<IntPropImpl<SlotTag<TwistShinyNodeSlots::count>>, Util::Filter::Clamp<1, 10000>>,
        IntPropImpl<SlotTag<TwistShinyNodeSlots::seed>>,
        PropFilter<IntPropImpl<SlotTag<TwistShinyNodeSlots::levels>>, Util::Filter::Clamp<1, 256>>,
        PropFilter<FloatPropImpl<SlotTag<TwistShinyNodeSlots::largestRadius>>,
                   Util::Filter::Clamp<0, 16>>,
        BoolPropImpl<SlotTag<TwistShinyNodeSlots::linearLevels>>>,
    DynamicPropTypes<Detail::AbsFloat<TwistShinyNodeSlots::size>,
                     VectorPropImpl<SlotTag<TwistShinyNodeSlots::centre>, 3>,
                     VectorPropImpl<SlotTag<TwistShinyNodeSlots::axis>, 3>,
                     FloatPropImpl<SlotTag<TwistShinyNodeSlots::angle>>,
                     Detail::AbsFloat<TwistShinyNodeSlots::twistRadius>,
                     Detail::AbsFloat<TwistShinyNodeSlots::pushRadius>,
                     Detail::AbsFloat<TwistShinyNodeSlots::pushFactor>,
                     PropFilter<FloatPropImpl<SlotTag<TwistShinyNodeSlots::pushAmount>>,
                                Util::Filter::Clamp<0, 1>>,
                     Detail::AbsFloat<TwistShinyNodeSlots::fogDensity>,
                     BoolPropImpl<SlotTag<TwistShinyNodeSlots::focusOnCentre>>,
                     FloatPropImpl<SlotTag<TwistShinyNodeSlots::focusOffset>>,
                     Detail::AbsFloat<TwistShinyNodeSlots::focusRange>>>;

class TwistShinyNode : public TwistShinyNodeBase {
public:
    static constexpr const char* key = "twist.shiny";
    static constexpr const char* olderKeys[] = {"twist-shiny"};
    using Requirement = Support::And<Support::GlVersion<2, 1, 0>,
                                     Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>>;

    TwistShinyNode();
    ~TwistShinyNode() override;

    // Saved under its label.
    const char* label() const override { return "twist-shiny"; }
    std::uint16_t formatVersion() const override { return 1; }
    // Version 0 stored the first four static properties; its levels are blurred in linear space.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Loads the particle program (and, where the frame buffer cannot encode sRGB but textures
    // can, the conversion program) and the blur shaders; errors propagate.
    void init() override;
    void releaseResources() override;
    void staticPropChanged(StaticProperty* property) override;
    void inputMoved(Node* source, std::uint32_t oldInput, std::uint32_t oldSink,
                    std::uint32_t newInput, std::uint32_t newSink) override;
    void inputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink) override;
    void drawScene(SceneState& state) override;

    template <TwistShinyNodeSlots::StaticProps Slot> auto& staticSetting() {
        return *typedStaticProp<Slot>();
    }
    template <TwistShinyNodeSlots::DynamicProps Slot> auto& setting() {
        return *typedDynamicProp<Slot>();
    }

    // A texture and its blurred levels, sharpest first; the chains are made again whenever the
    // node is activated, from pooled memory.
    using TextureChain = Kyen::PooledVector<std::shared_ptr<Ky::Texture>>;

    // The caches, for inspection.
    const std::vector<TextureChain>& chains() const { return chains_; }
    const std::vector<TwistShiny::Particle>& particles() const { return particles_; }

private:
    void dropCaches();
    void buildChains();
    void blurLevels(TextureChain& chain, Ky::FrameBuffer& frameBuffer);
    void drawParticles(const SceneState& state);

    std::shared_ptr<Ky::Program> particleProgram_;
    std::shared_ptr<Ky::Program> conversionProgram_;
    std::int32_t fogDensityLocation_ = -1;
    std::int32_t particleSizeLocation_ = -1;
    Util::BlurPasses blur_;
    std::vector<TextureChain> chains_;
    std::vector<TwistShiny::Particle> particles_;
};

void registerTwistShinyNode(NodeRegistry& registry);

} // namespace Kyed::Effect
