// The sample's fan layer: a texture fan over a plasma, turned by a rotation whose angle rises by
// one blade step in every step time and starts again from 0.

#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/flow/rotation_nodes.h"
#include "effect/nodes/flow/seq_nodes.h"
#include "effect/nodes/generators/tex_fan_node.h"
#include "gfx/binding/reference_driver.h"
#include "player/project/project.h"
#include "tests/tools/project_walk.h"
#include "tools/make_sample/fan_layer.h"
#include "tools/make_sample/project_builder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fan_layer_test {

namespace {

using namespace SampleProduction;
using Kyed::Effect::TexFanNodeSlots;

TEST(FanLayer, ASpinningFanOverAPlasma) {
    const Ky::ReferenceDriverPose referenceDriver;
    Kyed::Effect::installAllNodes();
    Kyed::Project project;
    ProjectBuilder build(project);
    Node* sequence = build.node("draw-seq", "scene");
    // The block starts at 1000 and lasts 6000 ms, so it ends at 7000 and the last time sampled
    // below, 6999, is still inside it. The fan is given the same start and length.
    Kyed::MainTimeBlock& placed =
        build.place(build.channel("c"), build.effect("e", sequence, sequence), 1000, 6000);
    Node* fan = spinningPlasmaFan(build, placed, sequence, 1000, 6000);
    build.finish();

    EXPECT_EQ(sequence->input(Kyed::Effect::SeqNodeSlots::sequence)->sink(0)->source(), fan);
    EXPECT_STREQ(fan->typeKey(), "texfan");
    EXPECT_STREQ(fan->input(TexFanNodeSlots::texture)->sink(0)->source()->typeKey(),
                 "perlin.plasma.2d");
    Node* turn = fan->input(TexFanNodeSlots::outerMatrix)->sink(0)->source();
    ASSERT_NE(turn, nullptr);
    EXPECT_STREQ(turn->typeKey(), "matrix.rotate.z");
    // The angle climbs 72 degrees a step, so half a step gives 36, and a step's end already reads
    // 0, not 72. The last row relies on 6000 being a whole multiple of fanStepMs: 5999 ms into the
    // block is then one millisecond short of a step's end. With a step of 1000 ms, that would be
    // 72 * 999 / 1000 = 71.928.
    const struct {
        std::uint64_t t;
        float degrees;
    } angles[] = {{1000, 0},
                  {1000 + fanStepMs / 2, 36},
                  {1000 + fanStepMs, 0},
                  {1000 + 3 * fanStepMs / 2, 36},
                  {6999, 72 * float(fanStepMs - 1) / fanStepMs}};
    for (const auto& a : angles) {
        const auto angle = ShippedProjects::animatedFloat(
            placed, turn, Kyed::Effect::AxisRotateOpNodeSlots::angle, a.t);
        // Stops the test at a time that yields no angle, before the empty optional is
        // dereferenced.
        ASSERT_TRUE(angle.has_value()) << a.t;
        EXPECT_NEAR(*angle, a.degrees, 0.1f) << a.t;
    }
}

} // namespace

} // namespace fan_layer_test
