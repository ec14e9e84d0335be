// The project builder's integer and enumeration animation: the points in force over their block,
// and the points, properties and values it refuses; its setting of integer properties; and its
// setting of static ints, flags and layer masks.

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/enum_choice.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/float_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/layers_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/kym/nodes/kym_scene_node.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/flow/simple_progress_node.h"
#include "effect/nodes/flow/switch_nodes.h"
#include "effect/nodes/generators/noise_1d_node.h"
#include "effect/nodes/generators/perlin_texture_nodes.h"
#include "effect/nodes/light/light_ray_nodes.h"
#include "effect/nodes/light/shadow_map_light_nodes.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "gfx/binding/reference_driver.h"
#include "player/project/project.h"
#include "tests/tools/project_walk.h"
#include "tools/make_sample/project_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace project_builder_test {

namespace {

using namespace SampleProduction;
using ShippedProjects::animatedInt;
using Points = std::vector<std::pair<std::uint64_t, std::int32_t>>;

// Has no members: as a template argument it makes Unique<0, PickTag> a different type from a
// Unique<0, ...> with another tag.
struct PickTag {};

// A drawing node with one enumeration property over the domain {0 "near", 2 "far", 5 "gone"}.
class PickNode
    : public Kyed::Effect::NodeImpl<
          Kyed::Effect::DrawSource, Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::DynamicPropTypes<Kyed::Effect::EnumPropImpl<Kyen::Unique<0, PickTag>>>> {
public:
    // The entry with the null name ends the list and is no fourth choice, though it repeats the
    // value 0. The values leave gaps: 1 lies between two choices without being one, which the
    // refusal test relies on.
    static constexpr Kyed::Effect::EnumChoice domain[] = {
        {0, "near"}, {2, "far"}, {5, "gone"}, {0, nullptr}};
    PickNode() { typedDynamicProp<0>()->init("pick", domain); }
    const char* label() const override { return "pick"; }
};

// Values in force at times, read back through the block's track.
struct InForce {
    std::uint64_t t;
    std::int32_t value;
};

// Holds a project, its builder and a hand-made node for the animation tests. A test places a node
// with placeEffectOf, animates it through build_, and then either reads the values back with
// expectInForce or compares the message that refusal catches.
class ProjectBuilderAnimation : public ::testing::Test {
protected:
    // GoogleTest calls this after the members below are constructed and before the test body, so
    // the node kinds are installed before a test asks build_ for a node by its key.
    void SetUp() override { Kyed::Effect::installAllNodes(); }

    // An effect drawing node, placed over [1000, 2000).
    Kyed::MainTimeBlock& placeEffectOf(Node* node) {
        return build_.place(build_.channel("c"), build_.effect("e", node, node), 1000, 1000);
    }

    // Reads property 0 whatever was animated, so the property under test must sit in that slot.
    // Enumeration values are read as plain integers too. A missing value ends this helper but not
    // the calling test, since ASSERT returns from the function it stands in.
    void expectInForce(const Kyed::MainTimeBlock& placed, Node* node,
                       const std::vector<InForce>& values) {
        for (const InForce& expected : values) {
            const auto seen = animatedInt(placed, node, 0, expected.t);
            ASSERT_TRUE(seen.has_value()) << expected.t;
            EXPECT_EQ(*seen, expected.value) << expected.t;
        }
    }

    // Runs animate and turns the std::runtime_error it throws into its message. Exceptions of
    // other types are not caught here, so they pass through and GoogleTest fails the test.
    static std::string refusal(const std::function<void()>& animate) {
        try {
            animate();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }

    PickNode pick_; // owned here, outliving the builder's effects
    Kyed::Project project_;
    // Initialised with project_, so it must be declared after it. Members are destroyed last to
    // first: the builder, then the project, then pick_.
    ProjectBuilder build_{project_};
};

TEST_F(ProjectBuilderAnimation, IntegerPointsHoldUntilTheNext) {
    Node* choice = build_.node("switch", "choice");
    Kyed::MainTimeBlock& placed = placeEffectOf(choice);
    // The values step instead of sliding: at 1249 the first point still gives 0, where a slope
    // from 0 to 3 would be close to 3, and 1250 gives 3. The last point, -2, holds to 1999, the
    // block's last millisecond.
    build_.animateInt(placed, choice, Kyed::Effect::SwitchNodeSlots::index, {1000, 1000},
                      {{1000, 0}, {1250, 3}, {1500, -2}});
    expectInForce(placed, choice, {{1000, 0}, {1249, 0}, {1250, 3}, {1500, -2}, {1999, -2}});
}

TEST_F(ProjectBuilderAnimation, EnumerationPointsHoldUntilTheNext) {
    Kyed::MainTimeBlock& placed = placeEffectOf(&pick_);
    // The values may fall as well as rise, here 2, 5, 0, while the times must increase. At 1399
    // the value is still 2, and at 1400 it is 5 with nothing in between.
    build_.animateEnum(placed, &pick_, 0, {1000, 1000}, {{1000, 2}, {1400, 5}, {1800, 0}});
    expectInForce(placed, &pick_, {{1000, 2}, {1399, 2}, {1400, 5}, {1800, 0}});
}

TEST_F(ProjectBuilderAnimation, RefusesPointsOutsideTheBlockTheRangeOrTheDomain) {
    Node* choice = build_.node("switch", "choice");
    Node* bar = build_.node("progress.simple", "bar");
    Kyed::MainTimeBlock& placed = placeEffectOf(choice);
    const Span span{1000, 1000};
    // One call that must be refused: what names the case if it fails, animate makes the call, and
    // message is the full text expected. In that text the number after "point" is the point's
    // value, not its place in the list, as in "point 101 at 1000 ms".
    struct Refused {
        const char* what;
        std::function<void()> animate;
        const char* message;
    };
    const Refused refused[] = {
        {"a point after the block",
         [&] {
             build_.animateInt(placed, choice, 0, span, {{2000, 1}});
         },
         "switch \"choice\": property 0: point 1 at 2000 ms refused"},
        {"two points at one time",
         [&] {
             build_.animateInt(placed, choice, 0, span, {{1100, 1}, {1100, 2}});
         },
         "switch \"choice\": property 0: point 2 at 1100 ms refused"},
        {"an integer beyond the block's range",
         [&] {
             build_.animateInt(placed, choice, 0, span, {{1000, 101}});
         },
         "switch \"choice\": property 0: point 101 at 1000 ms refused"},
        {"a float property",
         [&] {
             build_.animateInt(placed, bar, Kyed::Effect::SimpleProgressNodeSlots::fraction, span,
                               {{1000, 1}});
         },
         "progress.simple \"bar\": property 5 is not animated by integer events"},
        {"an integer property as an enumeration",
         [&] {
             build_.animateEnum(placed, choice, 0, span, {{1000, 0}});
         },
         "switch \"choice\": property 0 is not an enumeration"},
        {"a value of no choice",
         [&] {
             // 1 lies between the choices 0 and 2, so a check against the lowest and highest value
             // alone would let it through; the value has to be one of the domain's.
             build_.animateEnum(placed, &pick_, 0, span, {{1000, 1}});
         },
         "pick \"pick\": property 0: point 1 at 1000 ms refused"},
    };
    for (const Refused& c : refused)
        EXPECT_EQ(refusal(c.animate), c.message) << c.what;
}

} // namespace

namespace {

TEST(ProjectBuilderValues, SetsIntegerPropertiesOfEachKindAndRefusesOtherKinds) {
    Kyed::Effect::installAllNodes();
    // The light-ray node asks the driver for its OpenGL version when it is made.
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Project project;
    ProjectBuilder build(project);
    using Slots = Kyed::Effect::VariancePointRayNodeSlots;
    Node* glow = build.node("ray.pt2", "glow");
    auto value = [&](std::uint32_t slot) {
        // The cast to a reference throws std::bad_cast if the property is of another kind, so a
        // wrong slot fails the test instead of giving a number.
        return dynamic_cast<Kyed::Effect::BoundedIntPropBase&>(*glow->dynamicProp(slot)).value();
    };
    build.setInt(glow, Slots::slices, 12);
    EXPECT_EQ(value(Slots::slices), 12);
    // Setting limits a value where animating refuses it: 9999 becomes 4096 here, while animateInt
    // throws for 101 in the test above.
    build.setInt(glow, Slots::slices, 9999); // clamped
    EXPECT_EQ(value(Slots::slices), 4096);
    build.setInt(glow, Slots::sliceParity, 2);
    EXPECT_EQ(dynamic_cast<Kyed::Effect::EnumProp&>(*glow->dynamicProp(Slots::sliceParity)).value(),
              2);

    EXPECT_THROW(build.setInt(glow, Slots::intensity, 1), std::runtime_error);
    // A slot number the node does not have ends in the same exception type as a property of the
    // wrong kind.
    EXPECT_THROW(build.setInt(glow, 1000, 1), std::runtime_error);
}

TEST(ProjectBuilderStatics, SetsStaticIntsFlagsAndLayersAndRefusesOtherKinds) {
    Kyed::Effect::installAllNodes();
    Kyed::Project project;
    ProjectBuilder build(project);
    Node* plasma = build.node("perlin.plasma.2d", "plasma");
    build.setStaticInt(plasma, Kyed::Effect::PerlinOctaveNodeSlots::textureSize, 64);
    build.setStaticInt(plasma, Kyed::Effect::PerlinOctaveNodeSlots::levels, 9999); // clamped
    build.setStaticBool(plasma, Kyed::Effect::PerlinOctaveNodeSlots::persistent, true);
    auto value = [&](std::uint32_t slot) {
        return dynamic_cast<Kyed::Effect::BoundedIntPropBase&>(*plasma->staticProp(slot)).value();
    };
    EXPECT_EQ(value(Kyed::Effect::PerlinOctaveNodeSlots::textureSize), 64);
    EXPECT_EQ(value(Kyed::Effect::PerlinOctaveNodeSlots::levels), 4096);
    EXPECT_TRUE(dynamic_cast<Kyed::Effect::BoolPropBase&>(
                    *plasma->staticProp(Kyed::Effect::PerlinOctaveNodeSlots::persistent))
                    .value());
    Node* line = build.node("noise.1d", "line");
    build.setStaticInt(line, Kyed::Effect::Noise1dNodeSlots::textureSize, 300);
    // Read through IntPropBase, where the plasma's sizes go through BoundedIntPropBase:
    // setStaticInt serves both kinds.
    EXPECT_EQ(dynamic_cast<Kyed::Effect::IntPropBase&>(*line->staticProp(0)).value(), 300);

    EXPECT_THROW(build.setStaticBool(plasma, Kyed::Effect::PerlinOctaveNodeSlots::seed, true),
                 std::runtime_error);
    EXPECT_THROW(build.setStaticInt(plasma, Kyed::Effect::PerlinOctaveNodeSlots::persistent, 1),
                 std::runtime_error);
    EXPECT_THROW(build.setStaticInt(line, 1, 1), std::runtime_error);

    // The model node asks the driver for its version when it is made.
    const Ky::ReferenceDriverPose referenceDriver;
    Node* model = build.node("kym-scene", "model");
    // Five hex digits F set the low twenty bits, and the mask must come back with exactly those.
    build.setLayers(model, Kyed::Effect::KymSceneNodeSlots::layers, 0xFFFFF);
    EXPECT_EQ(dynamic_cast<Kyed::Effect::LayersProp&>(
                  *model->staticProp(Kyed::Effect::KymSceneNodeSlots::layers))
                  .mask(),
              0xFFFFFu);
    EXPECT_THROW(build.setLayers(model, Kyed::Effect::KymSceneNodeSlots::cull, 1),
                 std::runtime_error);
    // Slot 0 of this node is the integer set to 300 above. A layer mask is a number too, but the
    // property's kind decides, not the value.
    EXPECT_THROW(build.setLayers(line, 0, 1), std::runtime_error);
}

TEST(ProjectBuilderStatics, SetsStaticFloatsOfBothKindsAndRefusesOtherKinds) {
    Kyed::Effect::installAllNodes();
    // The variance light asks the driver for its largest anisotropy when it is made.
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Project project;
    ProjectBuilder build(project);
    Node* spot = build.node("lt.spot.shadow", "spot");
    build.setStaticFloat(spot, Kyed::Effect::ShadowMapSpotLightNodeSlots::polygonOffsetFactor,
                         2.5f);
    EXPECT_EQ(dynamic_cast<Kyed::Effect::FloatPropBase&>(
                  *spot->staticProp(Kyed::Effect::ShadowMapSpotLightNodeSlots::polygonOffsetFactor))
                  .value(),
              2.5f);
    Node* soft = build.node("lt.spot.variance", "soft");
    auto anisotropy = [&] {
        return dynamic_cast<Kyed::Effect::BoundedFloatPropBase&>(
                   *soft->staticProp(Kyed::Effect::VarianceSpotLightNodeSlots::anisotropy))
            .value();
    };
    build.setStaticFloat(soft, Kyed::Effect::VarianceSpotLightNodeSlots::anisotropy, 2);
    EXPECT_EQ(anisotropy(), 2.0f);
    // Here the lower limit acts: 0 is raised to 1. The 2 set before came through unchanged, so it
    // lies within the limits that hold under this driver pose.
    build.setStaticFloat(soft, Kyed::Effect::VarianceSpotLightNodeSlots::anisotropy, 0); // clamped
    EXPECT_EQ(anisotropy(), 1.0f);

    EXPECT_THROW(build.setStaticFloat(soft, Kyed::Effect::VarianceSpotLightNodeSlots::mapSize, 1),
                 std::runtime_error);
    EXPECT_THROW(build.setStaticFloat(soft, 1000, 1), std::runtime_error);
}

} // namespace

} // namespace project_builder_test
