#pragma once
// "knot": a tube swept along a knot curve, its cross-section a ridged circle and its radius
// pulsing along the curve, rebuilt on the CPU at the first draw of every frame into a stream
// buffer and drawn as triangle strips through the fixed-function matrices. The tube blends two
// textures of its input's sequence: the sequence position steps and cross-fades through the
// sinks, and the textures at even positions of the unrolled sequence may be mirrored.
//
// Faults of the props are mended where they are read: a non-finite dynamic prop counts as its
// default and the ring count is clamped to what 16-bit strip indices address.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/nodes/generators/knot_tube.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Ky {
class HwBuffer;
}

namespace Kyed::Effect {

class NodeRegistry;
struct KnotShaders;
struct SceneState;

struct KnotNodeSlots {
    enum Inputs : std::uint32_t { textures };
    enum StaticProps : std::uint32_t {
        rings,        // curve samples, 1 to 2147483647 as stored, 4096 at most as used
        mirrorFirst,  // textures at even positions flip their first coordinate
        mirrorSecond, // ... their second coordinate
    };
    enum DynamicProps : std::uint32_t {
        windingP,       // turns round the axis
        windingQ,       // turns through the hole
        tubeRadius,     // the pulse's base
        sectionRadius,  // the cross-section's radius
        ridgeAmplitude, // of the cross-section's ridges
        ridgeFrequency, // ridges round the cross-section
        pulseAmplitude,
        pulseFrequency, // pulses along the curve
        pulsePhase,     // radians
        sequencePosition,
    };
};

namespace Detail {
template <KnotNodeSlots::DynamicProps Slot> using KnotBounded = BoundedFloatPropImpl<SlotTag<Slot>>;
template <KnotNodeSlots::DynamicProps Slot> using KnotFloat = FloatPropImpl<SlotTag<Slot>>;
} // namespace Detail

using KnotNodeBase =
    NodeImpl<SceneSource, InputTypes<Texture2dSink>,
             StaticPropTypes<PropFilter<BoundedIntPropImpl<SlotTag<KnotNodeSlots::rings>>,
                                        Util::Filter::Clamp<1, int(Knot::maxRings)>>,
                             BoolPropImpl<SlotTag<KnotNodeSlots::mirrorFirst>>,
                             BoolPropImpl<SlotTag<KnotNodeSlots::mirrorSecond>>>,
             DynamicPropTypes<Detail::KnotBounded<KnotNodeSlots::windingP>,
                              Detail::KnotBounded<KnotNodeSlots::windingQ>,
                              Detail::KnotBounded<KnotNodeSlots::tubeRadius>,
                              Detail::KnotBounded<KnotNodeSlots::sectionRadius>,
                              Detail::KnotFloat<KnotNodeSlots::ridgeAmplitude>,
                              Detail::KnotBounded<KnotNodeSlots::ridgeFrequency>,
                              Detail::KnotFloat<KnotNodeSlots::pulseAmplitude>,
                              Detail::KnotBounded<KnotNodeSlots::pulseFrequency>,
                              Detail::KnotFloat<KnotNodeSlots::pulsePhase>,
                              Detail::KnotBounded<KnotNodeSlots::sequencePosition>>>;

class KnotNode : public KnotNodeBase {
public:
    static constexpr const char* key = "knot";
    using Requirement = Support::GlVersion<2, 1, 0>;

    KnotNode();
    ~KnotNode() override;

    const char* label() const override { return key; }
    // Takes the shared program record, or makes it; loading errors propagate.
    void init() override;
    // An empty stream buffer.
    void createResources() override;
    // Drops the buffer and the curve samples; the program record stays.
    void releaseResources() override;
    // Nothing in the prepare pass; otherwise binds the two textures, rebuilds the tube at the
    // first draw of the frame and draws it.
    void drawScene(SceneState& state) override;

    template <KnotNodeSlots::StaticProps Slot> auto& staticSetting() {
        return *typedStaticProp<Slot>();
    }
    template <KnotNodeSlots::DynamicProps Slot> auto& setting() {
        return *typedDynamicProp<Slot>();
    }

    // The rings the tube is built with.
    std::size_t rings() const;
    // The value of a dynamic prop as drawn: its default when it is not finite.
    template <KnotNodeSlots::DynamicProps Slot> float drawn() const {
        return finiteOrDefault(Slot, typedDynamicProp<Slot>()->value());
    }
    // How many times the tube was rebuilt, for inspection.
    std::uint64_t rebuildCount() const { return rebuilds_; }
    const std::shared_ptr<KnotShaders>& shaders() const { return shaders_; }

private:
    static float finiteOrDefault(std::uint32_t slot, float value);
    Texture2dSource* sequenceSource(std::uint32_t sink);
    void bindTextures(const KnotShaders& shaders);
    void rebuild();
    void drawTube() const;

    std::shared_ptr<KnotShaders> shaders_;
    std::shared_ptr<Ky::HwBuffer> vertices_;
    std::vector<Kyen::Vec3> samples_; // positions, then tangents; only grows
    std::uint64_t rebuilds_ = 0;
};

void registerKnotNode(NodeRegistry& registry);

} // namespace Kyed::Effect
