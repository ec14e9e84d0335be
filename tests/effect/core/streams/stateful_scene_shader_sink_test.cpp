#include "effect/core/streams/stateful_scene_shader_sink.h"

#include "../stand_in_scene_shader.h"
#include "effect/core/scene/scene_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace stateful_scene_shader_sink_test {

namespace {

using namespace NodeTest;

// With no source there is nothing to fetch, so the sink is not stale. A bind made all the same
// leaves the program null, the key at its default and the revision 0. setupUniforms then answers
// noUnit instead of a unit counted on from the 3 passed in.
TEST(StatefulSceneShaderSink, WithoutASourceItAnswersNeutralValues) {
    StatefulSceneShaderSink sink;
    SceneState state;
    EXPECT_FALSE(sink.isStale(state));
    const ShaderBank::Options options = sink.requirements(state);
    EXPECT_EQ(options.model, ShaderBank::Gouraud);
    EXPECT_EQ(options.flags, 0x140000du);
    sink.bind(state, options);
    EXPECT_EQ(sink.program(state), nullptr);
    EXPECT_EQ(sink.setupUniforms(state, 3, nullptr), StatefulSceneShaderSink::noUnit);
    EXPECT_EQ(sink.key(), SceneStateKey());
    EXPECT_EQ(sink.revision(), 0);
}

TEST(StatefulSceneShaderSink, BindTakesTheKeyTheSetAndTheRevision) {
    StandInSceneShader source;
    source.revisionCounter = 7;
    StatefulSceneShaderSink sink;
    ASSERT_TRUE(sink.attach(&source));
    SceneState state;
    state.fogEnabled = 1;
    state.lightSetup[2] = {ShaderBank::LightDesc::Spot, ShaderBank::LightDesc::Shadow, 1};
    EXPECT_TRUE(sink.isStale(state)) << "nothing fetched yet";
    ShaderBank::Options options = sink.requirements(state);
    EXPECT_EQ(options.flags, ShaderBank::Options::Texture);
    // The options are changed between the two calls to show that bind passes on what the caller
    // gives it. The 4 bones would be missing if it asked the source for its requirements again.
    options.setBones(4);
    sink.bind(state, options);
    EXPECT_EQ(source.builds, 1);
    EXPECT_EQ(source.askedOptions.bones, 4);
    EXPECT_EQ(sink.revision(), 7);
    EXPECT_EQ(sink.key().flags, SceneStateKey::Fog);
    EXPECT_EQ(sink.key().lightSetup, state.lightSetup);
    EXPECT_FALSE(sink.isStale(state));
}

// After a bind for state S, what a change of S or of the source does to the staleness.
TEST(StatefulSceneShaderSink, StalenessFollowsTheKeyAndTheRevision) {
    struct Case {
        const char* what;
        std::function<void(SceneState&, StandInSceneShader&)> change;
        bool stale;
    };
    // Fog, HDR and the light setup are part of the key; the pass, the matrices and the reflection
    // flag are not, so changing those costs no rebuild. A source whose options change has to raise
    // its revision, as the last case shows that the options alone go unnoticed.
    const Case cases[] = {
        {"nothing", [](SceneState&, StandInSceneShader&) {}, false},
        {"fog", [](SceneState& s, StandInSceneShader&) { s.fogEnabled = 1; }, true},
        {"HDR", [](SceneState& s, StandInSceneShader&) { s.hdr = 1; }, true},
        {"a light's depth blur",
         [](SceneState& s, StandInSceneShader&) { s.lightSetup[0].depthBlur = 2; }, true},
        {"a new light", [](SceneState& s, StandInSceneShader&) { s.lightSetup[7].type = 1; }, true},
        {"the source's revision",
         [](SceneState&, StandInSceneShader& source) { ++source.revisionCounter; }, true},
        {"the pass", [](SceneState& s, StandInSceneShader&) { s.mode = SceneState::DepthPass; },
         false},
        {"the matrices and reflection flag",
         [](SceneState& s, StandInSceneShader&) {
             s.modelview[12] = 5;
             s.reflectionPass = 1;
         },
         false},
        {"the source's options",
         [](SceneState&, StandInSceneShader& source) { source.options.setFog(true); }, false},
    };
    // Each case gets its own source, sink and state, so that one change cannot make the next case
    // stale.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInSceneShader source;
        StatefulSceneShaderSink sink;
        ASSERT_TRUE(sink.attach(&source));
        SceneState state;
        state.lightSetup[0] = {ShaderBank::LightDesc::Directional, ShaderBank::LightDesc::Shadow,
                               1};
        sink.bind(state, sink.requirements(state));
        c.change(state, source);
        EXPECT_EQ(sink.isStale(state), c.stale);
        if (c.stale) {
            // A second bind has to record the new key and revision, or the sink would stay stale
            // and rebuild on each frame.
            sink.bind(state, sink.requirements(state));
            EXPECT_FALSE(sink.isStale(state));
        }
    }
}

// A set that could not be built is asked for again only after the key or the revision changed.
TEST(StatefulSceneShaderSink, AFailedBuildIsRememberedUntilKeyOrRevisionChange) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "shaders throws" : "shaders gives an empty set");
        StandInSceneShader source;
        source.throwOnBuild = throws;
        StatefulSceneShaderSink sink;
        ASSERT_TRUE(sink.attach(&source));
        SceneState state;
        // Acts as a caller does in a frame: it binds only when the sink is stale. An exception
        // from the build is swallowed so that the following frames still run.
        const auto frame = [&] {
            if (!sink.isStale(state))
                return;
            try {
                sink.bind(state, sink.requirements(state));
            } catch (const std::runtime_error&) {
            }
        };
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(source.builds, 1);
        EXPECT_FALSE(sink.programs().isValid());
        EXPECT_EQ(sink.setupUniforms(state, 0, nullptr), StatefulSceneShaderSink::noUnit);

        // The revision goes from 1 to 2 and allows one more try, which the second frame does not
        // repeat. The change of HDR then does the same through the key, for 3 builds in all.
        ++source.revisionCounter;
        frame();
        frame();
        EXPECT_EQ(source.builds, 2);
        state.hdr = 1;
        frame();
        frame();
        EXPECT_EQ(source.builds, 3);
    }
}

// An occupied sink refuses another source and also null, keeping its source and its set. Only
// detach clears the source, after which the sink is no longer stale.
TEST(StatefulSceneShaderSink, AttachingAndDetaching) {
    StandInSceneShader source;
    StandInSceneShader other;
    StatefulSceneShaderSink sink;
    SceneState state;
    ASSERT_TRUE(sink.attach(&source));
    sink.bind(state, sink.requirements(state));
    ASSERT_FALSE(sink.isStale(state));

    EXPECT_FALSE(sink.attach(&other)) << "occupied";
    EXPECT_EQ(sink.source(), &source);
    EXPECT_FALSE(sink.isStale(state));
    EXPECT_FALSE(sink.attach(nullptr));

    sink.detach();
    EXPECT_EQ(sink.source(), nullptr);
    EXPECT_FALSE(sink.isStale(state));
    ASSERT_TRUE(sink.attach(&source));
    // The state and the source's revision are the same as at the bind, so comparing those alone
    // would report a fresh sink. The emptied set is what makes it stale.
    EXPECT_TRUE(sink.isStale(state)) << "attaching empties the set";
    EXPECT_EQ(sink.revision(), 1) << "the revision stays";
}

TEST(StatefulSceneShaderSink, TheInputHoldsSinksOfTheSceneShaderStream) {
    SceneShaderInput input;
    EXPECT_EQ(input.streamType(), streamTypeOf<StreamType_scene_shader>());
    StandInSceneShader source;
    ASSERT_TRUE(input.addSink());
    // The connection is made from the source's side through the untyped sink, then read back
    // through the typed one, which shows that both reach the same sink.
    EXPECT_TRUE(source.connect(input.sink(0)));
    EXPECT_EQ(input.typedSink(0).source(), &source);
}

} // namespace

} // namespace stateful_scene_shader_sink_test
