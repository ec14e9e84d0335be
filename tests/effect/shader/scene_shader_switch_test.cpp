// The scene-shader switch with stand-in sources: which source answers, and when the revision
// moves.

#include "effect/shader/scene_shader_switch_node.h"
#include "tests/effect/core/stand_in_scene_shader.h"

#include <gtest/gtest.h>

#include <climits>

namespace scene_shader_switch_test {

namespace {

using namespace Kyed::Effect;
using NodeTest::StandInSceneShader;

class SceneShaderSwitchTest : public ::testing::Test {
protected:
    // Sources 0, 1, 2 on sinks 0, 1, 2; source i answers model i.
    void connectThree() {
        for (std::int32_t i = 0; i < 3; ++i) {
            sources[i].options.model = i;
            // The input starts with one sink, so only the second and third sources need a new one.
            if (i > 0) {
                ASSERT_TRUE(node.input(0)->addSink());
            }
            ASSERT_TRUE(sources[i].connect(node.input(0)->sink(std::uint32_t(i))));
        }
    }

    std::int32_t chosenModel() { return node.requirements(state).model; }

    // The value is set first and the node told of it second; the revision test counts this change
    // as one step.
    void setIndex(std::int32_t value) {
        node.index().setValue(value);
        node.dynamicPropChanged(node.dynamicProp(0));
    }

    SceneShaderSwitchNode node;
    StandInSceneShader sources[3];
    SceneState state;
};

TEST_F(SceneShaderSwitchTest, TheIndexChoosesModuloTheSinkCount) {
    connectThree();
    // The remainder must be brought into 0-2, since C++ gives a negative one for a negative index:
    // -1 % 3 is -1 and must choose source 2. INT_MIN % 3 is -2, which chooses source 1, and
    // INT_MAX % 3 is 1.
    const struct {
        std::int32_t index;
        std::int32_t source;
    } cases[] = {{0, 0}, {4, 1}, {-1, 2}, {3, 0}, {-3, 0}, {INT_MIN, 1}, {INT_MAX, 1}};
    for (const auto& c : cases) {
        setIndex(c.index);
        EXPECT_EQ(chosenModel(), c.source) << c.index;
        // The 7 is the source's answer to 5; without a source the number comes back unchanged, as
        // a later test shows.
        EXPECT_EQ(node.setupUniforms(nullptr, state, 5, nullptr), 7u) << c.index;
    }
    setIndex(-1);
    node.shaders(state, ShaderBank::Options());
    // One build after one call to shaders shows that asking for requirements and uniforms in the
    // loop built nothing.
    EXPECT_EQ(sources[2].builds, 1);
}

TEST_F(SceneShaderSwitchTest, AFreshSinkOrANewSourceRevisionRaisesTheRevisionOnce) {
    ASSERT_TRUE(sources[0].connect(node.input(0)->sink(0)));
    const std::uint16_t first = node.revision();
    EXPECT_EQ(first, 1) << "the new sink is fresh";
    // Asking for the revision is itself what notices a change and marks it as seen, so each check
    // is made twice: the second call must not count the same change again.
    EXPECT_EQ(node.revision(), first);

    ++sources[0].revisionCounter;
    EXPECT_EQ(node.revision(), first + 1);
    EXPECT_EQ(node.revision(), first + 1);

    // Reconnected to another source: once, at the next look.
    node.input(0)->sink(0)->detach();
    ASSERT_TRUE(sources[1].connect(node.input(0)->sink(0)));
    EXPECT_EQ(node.revision(), first + 2);
    EXPECT_EQ(node.revision(), first + 2);

    // A source attached to a sink not chosen is seen when the sink is chosen.
    ASSERT_TRUE(node.input(0)->addSink());
    ASSERT_TRUE(sources[2].connect(node.input(0)->sink(1)));
    // The revision stands still because the index still chooses sink 0.
    EXPECT_EQ(node.revision(), first + 2);
    setIndex(1);
    EXPECT_EQ(node.revision(), first + 4) << "the new index and the fresh sink";
    EXPECT_EQ(node.revision(), first + 4);
}

TEST_F(SceneShaderSwitchTest, WithoutASourceItAnswersNeutrally) {
    const ShaderBank::Options options = node.requirements(state);
    EXPECT_EQ(options.model, ShaderBank::Gouraud);
    EXPECT_EQ(options.flags, 0x140000du);
    EXPECT_EQ(options.lightMapMask, 0);
    EXPECT_EQ(options.bones, 0);
    const Util::ScenePrograms programs = node.shaders(state, options);
    EXPECT_EQ(programs.main, nullptr);
    EXPECT_EQ(programs.orthographicVariance, nullptr);
    // With no source to use it, the 3 passed in is handed back as it came.
    EXPECT_EQ(node.setupUniforms(nullptr, state, 3, nullptr), 3u);
}

TEST_F(SceneShaderSwitchTest, TheInputKeepsItsLastSinkAndMovesFlagsWithTheirSinks) {
    // Removing the only sink is refused, so the input is never left without one.
    EXPECT_FALSE(node.input(0)->removeSink(0));
    connectThree();
    node.revision(); // sink 0 seen
    ASSERT_TRUE(node.input(0)->removeSink(0));
    EXPECT_EQ(chosenModel(), 1);
    const std::uint16_t before = node.revision();
    // Sink 0 was seen at revision 1. After its removal the sink of source 1 takes position 0 with
    // its own fresh flag, giving 2; a flag tied to the position would already be cleared and leave
    // the revision at 1.
    EXPECT_EQ(before, 2) << "the sink that moved down is still fresh";
    EXPECT_EQ(node.revision(), before);
}

} // namespace

} // namespace scene_shader_switch_test
