#pragma once
// The light-ray nodes: scene sources without inputs that draw the visible shafts of a light that
// a light node above them has put into the scene state, additively, in colour passes only:
//   "ray.pt2"   fills a sphere of `radius` around a point light with a variance cube map with
//               view-facing discs (a fan of `segments` in a static vertex buffer, drawn `slices`
//               times matched to `sliceParity`), each point lit as the light's map lets it;
//   "ray.proj2" fills the frustum of a spot or projector light with a depth or variance map
//               between the distances `near` and `far` with `slices` slices of constant eye
//               depth, each point looked up in the light's map (`shadowed`) and, for a
//               projector, its image; a spot's slices are cut down to its cone and, where the
//               falloff ends there, to the sphere of `far` round it (spotRayBounds), leaving out
//               only fragments the program would discard or add 0 with, when its frustum is the
//               pyramid round that cone (frameHoldsCone; else whole); `showFrustum` also
//               outlines the frustum with whatever program and colour are current.
// Each picks its light by `lightIndex` among the candidates of the eight slots
// (light_ray_geometry.h) and draws nothing without one, for a volume outside the view (before
// any GL state changes), for a zero or non-finite radius, near not below far or an unbounded cone.
// `falloff` picks one line of definitions for the ray program (a value outside the table gives
// none). The programs come from the built-in shader data: "ray-pt-variance.mf", and
// "ray-spot.mf", "ray-spot-variance.mf", "ray-spot-plain.mf" and the "ray-projector" three by
// shadowed, variance and spot; the spot and projector rays (re)build theirs in any pass that finds
// a light whose configuration differs from the one it was built for.
//
// Drawing changes GL state through glStateCache only and restores it, also when drawing throws,
// but for the blend function, left at (GL_ONE, GL_ONE), and the point rays' vertex pointer. The
// maps go to texture units 0 and 1 whatever unit is active; client arrays draw with no array or
// element buffer bound. Creation needs OpenGL 2.1. Drawing allocates nothing. Main thread only.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/support_factory.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/prop_filter.h"
#include "effect/core/streams/scene_source.h"

#include <cstdint>
#include <memory>

namespace Ky {
class HwBuffer;
class Program;
} // namespace Ky

namespace Kyed::Effect {

class NodeRegistry;
struct SceneState;

struct VariancePointRayNodeSlots {
    enum StaticProps : std::uint32_t {
        lightIndex, // among the candidates; negative counts from the last
        segments,   // of the disc, 3 to 128
        falloff,    // 0 to 7: constant, linear, square, sqrt, linear^2, ^3, ^4, ^power
    };
    enum DynamicProps : std::uint32_t {
        intensity,
        radius, // absolute value
        power,
        slices,      // 1 to 4096
        sliceParity, // 0 odd, 1 even, 2 exact
    };
};

struct SpotProjectorRayNodeSlots {
    enum StaticProps : std::uint32_t {
        lightIndex,  // among the candidates; negative counts from the last
        slices,      // 2 to 8192
        falloff,     // 0 to 5: constant, linear, linear^2, ^3, ^4, ^power
        showFrustum, // outline the frustum
    };
    enum DynamicProps : std::uint32_t {
        shadowed,
        intensity,
        nearDistance, // absolute value
        farDistance,  // absolute value
        power,
    };
};

using LightRayRequirement = Support::GlVersion<2, 1, 0>;

namespace Detail {
template <auto Slot> using RayFloat = FloatPropImpl<SlotTag<Slot>>;
template <auto Slot> using RayDistance = PropFilter<FloatPropImpl<SlotTag<Slot>>, Util::Filter::Abs>;
} // namespace Detail

class VariancePointRayNode
    : public NodeImpl<
          SceneSource, InputTypes<>,
          StaticPropTypes<IntPropImpl<SlotTag<VariancePointRayNodeSlots::lightIndex>>,
                          BoundedIntPropImpl<SlotTag<VariancePointRayNodeSlots::segments>>,
                          EnumPropImpl<SlotTag<VariancePointRayNodeSlots::falloff>>>,
          DynamicPropTypes<Detail::RayFloat<VariancePointRayNodeSlots::intensity>,
                           Detail::RayDistance<VariancePointRayNodeSlots::radius>,
                           Detail::RayFloat<VariancePointRayNodeSlots::power>,
                           BoundedIntPropImpl<SlotTag<VariancePointRayNodeSlots::slices>>,
                           EnumPropImpl<SlotTag<VariancePointRayNodeSlots::sliceParity>>>> {
public:
    static constexpr const char* key = "ray.pt2";
    static constexpr std::uint16_t currentFormatVersion = 1;
    using Requirement = LightRayRequirement;

    // lightIndex 0, segments 16, falloff 4; intensity 1, radius 1, power 2, slices 32, parity 0.
    VariancePointRayNode();
    ~VariancePointRayNode() override;

    const char* label() const override { return "ray.pt"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: lightIndex, slices, segments, falloff, intensity, radius, power.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Builds the program; loader errors pass on.
    void init() override;
    // Builds the fan buffer; none when GL gives no buffer or its mapping fails.
    void createResources() override;
    // Drops the fan buffer; the program stays.
    void releaseResources() override;
    // segments rebuilds the fan while resources exist, falloff the program at any time.
    void staticPropChanged(StaticProperty* property) override;
    void drawScene(SceneState& state) override;

    // The program, the fan buffer (empty before createResources).
    const std::shared_ptr<Ky::Program>& program() const { return program_; }
    const std::shared_ptr<Ky::HwBuffer>& fanBuffer() const { return fan_; }

private:
    void buildProgram();
    void buildFan();

    std::shared_ptr<Ky::Program> program_;
    std::shared_ptr<Ky::HwBuffer> fan_;
    std::int32_t fanSegments_ = 0; // the fan's, which it is drawn with
    struct Locations {
        std::int32_t position = -1, color = -1, minPMax = -1, minVariance = -1, power = -1,
                     invRadius = -1;
    } locations_;
};

class SpotProjectorRayNode
    : public NodeImpl<
          SceneSource, InputTypes<>,
          StaticPropTypes<IntPropImpl<SlotTag<SpotProjectorRayNodeSlots::lightIndex>>,
                          BoundedIntPropImpl<SlotTag<SpotProjectorRayNodeSlots::slices>>,
                          EnumPropImpl<SlotTag<SpotProjectorRayNodeSlots::falloff>>,
                          BoolPropImpl<SlotTag<SpotProjectorRayNodeSlots::showFrustum>>>,
          DynamicPropTypes<BoolPropImpl<SlotTag<SpotProjectorRayNodeSlots::shadowed>>,
                           Detail::RayFloat<SpotProjectorRayNodeSlots::intensity>,
                           Detail::RayDistance<SpotProjectorRayNodeSlots::nearDistance>,
                           Detail::RayDistance<SpotProjectorRayNodeSlots::farDistance>,
                           Detail::RayFloat<SpotProjectorRayNodeSlots::power>>> {
public:
    static constexpr const char* key = "ray.proj2";
    static constexpr std::uint16_t currentFormatVersion = 1;
    using Requirement = LightRayRequirement;

    // The configuration a program is built for.
    struct Configuration {
        bool shadowed = false;
        bool variance = false;
        bool spot = false;
        std::int32_t falloff = 0;
        bool operator==(const Configuration& o) const {
            return shadowed == o.shadowed && variance == o.variance && spot == o.spot &&
                   falloff == o.falloff;
        }
    };

    // lightIndex 0, slices 128, falloff 2, showFrustum false; shadowed, intensity 1, near 0,
    // far 1, power 2.
    SpotProjectorRayNode();
    ~SpotProjectorRayNode() override;

    const char* label() const override { return "rays"; }
    const char* typeKey() const override { return key; }
    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0: lightIndex, slices, falloff, showFrustum, intensity, near, far, power.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    // Version 0 blocks were stored for intensity, near, far and power.
    std::int32_t createBlock(std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) override;
    void drawScene(SceneState& state) override;

    // The program file of a configuration.
    static const char* programFile(const Configuration& configuration);
    // The program and the configuration it was built for (empty before the first light).
    const std::shared_ptr<Ky::Program>& program() const { return program_; }
    const Configuration& builtFor() const { return builtFor_; }
    // A spot's slices are cut down to what its rays can light where its frame holds its cone
    // (frameHoldsCone, spotRayBounds), on by default; off, every section is drawn whole, the
    // same picture from more fragments.
    void setCutSlices(bool cut) { cutSlices_ = cut; }

private:
    void buildProgram(const Configuration& configuration);
    void draw(const SceneSource::LightState& light, SceneState& state, const float corners[24]);

    std::shared_ptr<Ky::Program> program_;
    Configuration builtFor_;
    bool cutSlices_ = true;
    struct Locations {
        std::int32_t energy = -1, position = -1, shadowPre = -1, minPMax = -1, minVariance = -1,
                     spotDirection = -1, spotCosCutoff = -1, spotExponent = -1, power = -1,
                     invRadius = -1;
    } locations_;
};

// Each registers its class under its key, listed under the empty category (outside the tree).
void registerVariancePointRayNode(NodeRegistry& registry);
void registerSpotProjectorRayNode(NodeRegistry& registry);

} // namespace Kyed::Effect
