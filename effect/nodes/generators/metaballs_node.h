#pragma once
// "metaballs": an animated blob surface. A field summed from N balls is sampled on a grid,
// polygonised and drawn as up to two meshes with the lit programs of the connected scene-shader
// sources: the positive surface, round the region where the field exceeds the positive threshold,
// with sink 0's programs, and the negative surface, round the region where it falls below the
// negative threshold, with sink 1's. Three fixed-function debug overlays may be drawn over them:
// the grid's box, the field's samples as octahedra and each ball's reach as three circles.
//
// The field, its grid and meshes and the worker pool belong to the node's MetaBalls::Field; the
// node turns its property values into field parameters at every draw, and the field rebuilds a
// mesh only when a value really changed, so a still blob costs no rebuild and a moving one one per
// frame however many passes draw it.
//
// The ball count travels as class data: "metaballs" makes a node without balls, "metaballs.N" one
// with N balls (N = 2 to 10); a record's count replaces the node's balls before the properties are
// read. Properties: static 0-2 the grid resolution per axis (2 to 256), 3 and 4 whether the
// positive and the negative surface are drawn, 5-7 the overlays, 8 and 9 whether each surface is
// two-sided; dynamic 0 the field mode, 1 the size, 2 and 3 the square roots of the thresholds
// (signed: the negative threshold is minus the square of dynamic 3), then four per ball: its
// magnitude (signed root of the effective one), attenuation, period and position in grid units.
// A dynamic value that is not finite counts as its default.
//
// Main thread only; the field's workers run while the node waits for them.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/vector_property.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/stateful_scene_shader_sink.h"
#include "effect/nodes/generators/metaball_field.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed::Effect {

class NodeRegistry;
struct SceneState;

struct MetaBallsNodeSlots {
    enum Inputs : std::uint32_t { shaders };
    enum StaticProps : std::uint32_t {
        resolutionX,
        resolutionY,
        resolutionZ,
        positiveSurface,  // drawn with sink 0
        negativeSurface,  // drawn with sink 1
        gridOverlay,      // the sampled box
        samplesOverlay,   // an octahedron per grid point, sized by its sample
        reachOverlay,     // where each ball alone reaches the positive threshold
        positiveTwoSided, // back faces are not culled
        negativeTwoSided,
    };
    enum DynamicProps : std::uint32_t {
        mode,         // 0 plain falloff, 1 wave, 2 attenuated falloff, 3 attenuated wave
        size,         // the blob's extent: abs(size) / max(nx, ny, nz) per grid unit
        positiveRoot, // the positive threshold is its square
        negativeRoot, // the negative threshold is minus its square
    };
    // Ball i's props are dynamic props fixedDynamicProps + 4i + these.
    enum BallProps : std::uint32_t { magnitude, attenuation, period, position };
};

namespace Detail {
template <MetaBallsNodeSlots::StaticProps Slot> using MetaBallsFlag = BoolPropImpl<SlotTag<Slot>>;
template <MetaBallsNodeSlots::StaticProps Slot>
using MetaBallsResolution = BoundedIntPropImpl<SlotTag<Slot>>;
template <MetaBallsNodeSlots::DynamicProps Slot>
using MetaBallsFloat = FloatPropImpl<SlotTag<Slot>>;
} // namespace Detail

using MetaBallsNodeBase =
    NodeImpl<SceneSource, InputTypes<StatefulSceneShaderSink>,
             StaticPropTypes<Detail::MetaBallsResolution<MetaBallsNodeSlots::resolutionX>,
                             Detail::MetaBallsResolution<MetaBallsNodeSlots::resolutionY>,
                             Detail::MetaBallsResolution<MetaBallsNodeSlots::resolutionZ>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::positiveSurface>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::negativeSurface>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::gridOverlay>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::samplesOverlay>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::reachOverlay>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::positiveTwoSided>,
                             Detail::MetaBallsFlag<MetaBallsNodeSlots::negativeTwoSided>>,
             DynamicPropTypes<EnumPropImpl<SlotTag<MetaBallsNodeSlots::mode>>,
                              Detail::MetaBallsFloat<MetaBallsNodeSlots::size>,
                              Detail::MetaBallsFloat<MetaBallsNodeSlots::positiveRoot>,
                              Detail::MetaBallsFloat<MetaBallsNodeSlots::negativeRoot>>>;

class MetaBallsNode : public MetaBallsNodeBase {
public:
    static constexpr const char* key = "metaballs";
    using Requirement = Support::GlVersion<2, 1, 0>;
    static constexpr std::uint16_t currentVersion = 4;
    static constexpr std::uint32_t fixedDynamicProps = 4;
    static constexpr std::uint32_t propsPerBall = 4;
    static constexpr std::uint32_t maxBalls = 255;

    // With ballCount balls (its low 8 bits).
    explicit MetaBallsNode(unsigned ballCount = 0);
    // The field's workers stop before anything else goes.
    ~MetaBallsNode() override;

    const char* label() const override { return key; }
    std::uint16_t formatVersion() const override { return currentVersion; }
    // The ball count: one u8.
    void writeData(DemoWriter& writer) override;
    // The ball count, then that many new balls; a failed stream throws "stream error".
    void readData(DemoReader& reader, std::uint16_t version) override;
    // Records before version 4 hold fewer props and the thresholds and magnitudes themselves,
    // which are read back as their signed square roots.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Applies the resolution and gives the field one ball per ball.
    void init() override;
    // The field's worker pool, once.
    void createResources() override;
    // Stops the workers and frees the grid and the meshes; the next draw makes them again.
    void releaseResources() override;
    std::uint32_t dynamicPropCount() const override;
    DynamicProperty* dynamicProp(std::uint32_t i) override;
    // A resolution prop, or null: the field's resolution.
    void staticPropChanged(StaticProperty* property) override;
    // Refreshes the sinks' programs in every pass; outside the preparation pass draws the
    // surfaces and the overlays in the scaled model-view and leaves the state's matrix as it was.
    void drawScene(SceneState& state) override;

    // Replaces the per-ball props by count groups of four with their defaults.
    void setBallCount(unsigned count);
    std::uint32_t ballCount() const { return std::uint32_t(ballProps_.size() / propsPerBall); }

    // Pushes the current property values into the field (the drawing does so at every draw).
    void pushParameters();

    template <MetaBallsNodeSlots::StaticProps Slot> auto& staticSetting() {
        return *typedStaticProp<Slot>();
    }
    template <MetaBallsNodeSlots::DynamicProps Slot> auto& setting() {
        return *typedDynamicProp<Slot>();
    }
    FloatProp& ballMagnitude(std::uint32_t ball) const;
    FloatProp& ballAttenuation(std::uint32_t ball) const;
    FloatProp& ballPeriod(std::uint32_t ball) const;
    VectorProp<3>& ballPosition(std::uint32_t ball) const;

    const MetaBalls::Field& field() const { return field_; }
    MetaBalls::Field& field() { return field_; }

    // The overlays, in grid units in the current model-view, with the current colour.
    void drawGrid() const;
    void drawSamples();
    void drawBalls() const;

    // The size the drawing scales by: abs(dynamic 1).
    float drawnSize() const;

private:
    // The surface's flag is set and its sink exists.
    bool drawsPositive() const;
    bool drawsNegative() const;
    void refreshShaders(const SceneState& state, std::uint32_t sink);
    void drawSurfaces(SceneState& state);
    void drawSurface(SceneState& state, std::uint32_t sink, bool twoSided, bool negative);
    void drawOverlays();
    DynamicProperty& ballProp(std::uint32_t ball, MetaBallsNodeSlots::BallProps prop) const;

    MetaBalls::Field field_;
    // Four per ball: magnitude, attenuation, period, position.
    std::vector<std::unique_ptr<DynamicProperty>> ballProps_;
};

// "metaballs" (no balls, in no category), then "metaballs.2" to "metaballs.10" with that many
// balls under "Scene/Objects/Metaballs/2" to ".../10".
void registerMetaBallsNode(NodeRegistry& registry);

} // namespace Kyed::Effect
