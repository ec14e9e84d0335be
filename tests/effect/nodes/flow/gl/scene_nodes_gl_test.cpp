// The clear, projection scene and scene filter nodes on a GL context: the clear colour and the
// calls of the clear nodes, the passes, matrices and colour mask of the projection scene nodes,
// and the GL switches of the filters, each put back also when the scene throws.

#include "tests/effect/nodes/flow/recording_sources.h"
#include "tests/effect/nodes/flow/scene_probe.h"

#include "effect/core/math/matrix4.h"
#include "effect/core/math/projection_matrices.h"
#include "effect/nodes/flow/clear_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/scene_state_nodes.h"
#include "gfx/binding/gl_api.h"
#include "gfx/binding/reference_driver.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/effect/core/math/matrix_expectations.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene_nodes_gl_test {

using namespace FlowTest;
using namespace MatrixTest;

namespace {

// Leaves the GL projection and model-view matrices as the identity, with the model-view selected.
class SceneNodesGl : public KyTest::GlRenderTest {
protected:
    // Resets both matrices while the context is still usable, so the base tear-down comes last.
    // The model-view is handled second, which leaves it selected.
    void TearDown() override {
        glStateCache.setMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glStateCache.setMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        KyTest::GlRenderTest::TearDown();
    }
};

// Takes the name of the matrix to query, such as GL_PROJECTION_MATRIX, not a matrix mode.
Matrix4 glMatrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.data());
    return m;
}

// Queried from GL, so it shows the colour after any conversion by the node.
std::vector<float> clearColourInGl() {
    std::vector<float> rgba(4);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, rgba.data());
    return rgba;
}

TEST_F(SceneNodesGl, ClearTwoHandsOutMidGreyForTheFrameBuffer) {
    struct Case {
        bool srgbTextures;
        float expected; // red, green and blue
    };
    // Mesa renders through sRGB textures and converts on output; without them the colour is
    // encoded here: 1.055 x 0.5^(1 / 2.4) - 0.055.
    for (const Case& c : {Case{true, 0.5f}, Case{false, 0.7353569f}}) {
        // The pose holds for one iteration. It has to be in place with the chosen feature before
        // the node renders, as that decides whether the colour is encoded.
        Ky::ReferenceDriverPose pose;
        pose.features().extensions[Ky::GlExtension::ExtTextureSrgb] = c.srgbTextures;
        ClearNode node;
        node.color().setRgba({0.5f, 0.5f, 0.5f, 0.25f});
        node.render();
        const std::vector<float> rgba = clearColourInGl();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgba[i], c.expected, 1e-4f) << i;
        // Alpha is not a colour channel and keeps its 0.25 in both cases.
        EXPECT_NEAR(rgba[3], 0.25f, 1e-6f);
    }
}

// Checks which calls the four switches lead to, for both clear nodes. All wanted buffers go into a
// single glClear, the clear colour is set only if the colour buffer is cleared, and with all
// switches off there is no call.
TEST_F(SceneNodesGl, TheSwitchesMakeOneClearOrNoCallAtAll) {
    struct Case {
        std::array<bool, 4> switches; // colour, depth, accumulation, stencil
        std::vector<std::string> calls;
        // The buffer bits joined: colour 0x4000 and depth 0x100 give 0x4100, accumulation 0x200
        // and stencil 0x400 give 0x600. It is a double because the counter keeps arguments as
        // doubles.
        double mask;
    };
    const Case cases[] = {
        {{true, true, false, false}, {"glClearColor", "glClear"}, 0x4100},
        {{false, true, false, false}, {"glClear"}, 0x100},
        {{false, false, true, true}, {"glClear"}, 0x600},
        {{false, false, false, false}, {}, 0},
    };
    for (const Case& c : cases) {
        for (bool vector : {false, true}) {
            ClearNode clear;
            ClearVectorNode clearVector;
            // The cast gives both arms of the conditional the common type Node; the two node
            // classes have no direct conversion to each other.
            Node& node = vector ? static_cast<Node&>(clearVector) : clear;
            // The switches sit in slots 1 to 4, in the order of the array.
            for (std::uint32_t i = 0; i < 4; ++i)
                dynamic_cast<BoolPropBase&>(*node.dynamicProp(i + 1)).setValue(c.switches[i]);
            KyTest::GlCallCounter counter;
            node.render();
            EXPECT_EQ(counter.names(), c.calls) << node.typeKey();
            // Without a recorded glClear there would be no element 0 to look at.
            if (!c.calls.empty()) {
                EXPECT_EQ(counter.callsOf("glClear")[0].args, std::vector<double>({c.mask}));
            }
        }
    }
}

TEST_F(SceneNodesGl, ClearVectorPassesItsValuesUnchanged) {
    ClearVectorNode node;
    // Holds values above 1 and below 0, so any clamping or colour conversion in the node would
    // change the recorded arguments.
    node.color().setValue({2, -1, 0.5f, 1});
    KyTest::GlCallCounter counter;
    node.render();
    ASSERT_EQ(counter.count("glClearColor"), 1u);
    EXPECT_EQ(counter.callsOf("glClearColor")[0].args, std::vector<double>({2, -1, 0.5, 1}));
}

// A "project" node drawing probe, with projection sinks p0.. and view sinks v0.. recording into
// log.
struct ProjectRig {
    // Connects the scene first and then numbers the matrix sinks from 0, so the name p1 in the log
    // always means sink 1 of the projections.
    ProjectRig(std::uint32_t projections, std::uint32_t views,
               std::function<void(SceneState&)> probe = {})
        : scene(std::move(probe)) {
        connectAt(node, SceneProjectionNodeSlots::scene, 0, scene);
        for (std::uint32_t i = 0; i < projections; ++i)
            add(SceneProjectionNodeSlots::projections, "p", i);
        for (std::uint32_t i = 0; i < views; ++i)
            add(SceneProjectionNodeSlots::views, "v", i);
    }
    void add(std::uint32_t input, const std::string& prefix, std::uint32_t i) {
        // Source i shifts x by i + 1, so none of them is the identity and each index can be told
        // apart by its matrix: p1 and v1 both shift by 2. Holding them by pointer keeps their
        // addresses fixed while the vector grows.
        matrices.push_back(std::make_unique<RecordingMatrix>(
            prefix + std::to_string(i), log, translationMatrix(float(i + 1), 0, 0)));
        connectAt(node, input, i, *matrices.back());
    }

    Log log;
    SceneProbe scene;
    std::vector<std::unique_ptr<RecordingMatrix>> matrices;
    // Declared last and therefore destroyed first, while the scene and matrices connected to it
    // still exist.
    SceneProjectionNode node;
};

// The index wraps separately by the number of sinks of each input, and negative values wrap
// upwards. With 3 projections and 2 views, 5 gives p2 and v1, and -4 gives p2 and v0. INT_MIN is
// -2147483648, which leaves 1 modulo 3 and 0 modulo 2, hence p1 and v0. A plain C++ remainder
// would give negative indices here.
TEST_F(SceneNodesGl, ProjectPicksOneSinkOfEachMatrixInputByItsWrappedIndex) {
    struct Case {
        std::int32_t index;
        Log picked;
    };
    const Case cases[] = {
        {0, {"p0", "v0"}},  {5, {"p2", "v1"}},       {-1, {"p2", "v1"}},
        {-4, {"p2", "v0"}}, {INT_MIN, {"p1", "v0"}}, {INT_MAX, {"p1", "v1"}},
    };
    for (const Case& c : cases) {
        ProjectRig rig(3, 2);
        rig.node.index().setValue(c.index);
        rig.node.render();
        EXPECT_EQ(rig.log, c.picked) << c.index;
    }
}

TEST_F(SceneNodesGl, ProjectLoadsBothMatricesAndEndsWithTheIdentityModelview) {
    // Filled in during the draw, because the model-view is back at the identity once render
    // returns.
    Matrix4 projectionSeen{}, modelviewSeen{};
    ProjectRig rig(2, 2, [&](SceneState& state) {
        // The state handed to the scene and the matrices loaded in GL must agree, so both are
        // compared with the shift by 2 of sink 1.
        EXPECT_EQ(matrixFromArray(state.projection), translationMatrix(2, 0, 0));
        EXPECT_EQ(matrixFromArray(state.modelview), translationMatrix(2, 0, 0));
        projectionSeen = glMatrix(GL_PROJECTION_MATRIX);
        modelviewSeen = glMatrix(GL_MODELVIEW_MATRIX);
    });
    rig.node.index().setValue(1);
    rig.node.render();
    EXPECT_EQ(projectionSeen, translationMatrix(2, 0, 0));
    EXPECT_EQ(modelviewSeen, translationMatrix(2, 0, 0));
    // The two matrices end differently: the projection stays loaded after the draw, while the
    // model-view is reset.
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), translationMatrix(2, 0, 0));
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), identityMatrix4);
    EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_MODELVIEW));

    // An empty selected sink leaves its matrix the identity.
    ProjectRig empty(1, 1, [&](SceneState& state) {
        EXPECT_EQ(matrixFromArray(state.projection), identityMatrix4);
    });
    // Adds a second projection sink with no source. Index 1 selects it, while the single view sink
    // wraps back to v0.
    ASSERT_TRUE(empty.node.input(SceneProjectionNodeSlots::projections)->addSink());
    empty.node.index().setValue(1);
    empty.node.render();
    // The expectation inside the probe runs only if the scene is drawn, so the draw itself has to
    // be confirmed.
    EXPECT_EQ(empty.scene.draws, 1);
}

// The passes a scene was drawn in, each with whether colour writes were on.
struct Pass {
    std::uint32_t mode;
    bool colourWrites;
    // Lets whole lists of passes be compared in one expectation.
    bool operator==(const Pass& other) const {
        return mode == other.mode && colourWrites == other.colourWrites;
    }
};

// Used by the test framework to print a failed comparison, for example 4 for a depth pass without
// colour and 2+colour for a normal one.
std::ostream& operator<<(std::ostream& out, const Pass& pass) {
    return out << pass.mode << (pass.colourWrites ? "+colour" : "");
}

// The callback keeps a reference to the list, so the list has to outlive the probe that holds the
// callback.
std::function<void(SceneState&)> passRecorder(std::vector<Pass>& passes) {
    return [&passes](SceneState& state) {
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        // Counts colour writes as on only if all four channels are enabled. A mask with a single
        // channel off is recorded as false.
        passes.push_back({state.mode, mask[0] && mask[1] && mask[2] && mask[3]});
    };
}

// With a pre-pass the scene is drawn twice: mode 4 with colour writes off, then the chosen mode.
// Mode 4 already is the depth pass, so asking for a pre-pass does not draw it a second time, and
// it too runs without colour.
TEST_F(SceneNodesGl, ProjectDrawsItsPassModeAfterAnyDepthPrePass) {
    struct Case {
        std::int32_t mode;
        bool prePass;
        std::vector<Pass> passes;
    };
    const Case cases[] = {
        {2, false, {{2, true}}},
        {2, true, {{4, false}, {2, true}}},
        {4, false, {{4, false}}},
        {4, true, {{4, false}}},
        {8, true, {{4, false}, {8, true}}},
        {16, false, {{16, true}}},
        // Stored values outside the four passes draw the normal pass.
        {1, false, {{2, true}}},
        {3, false, {{2, true}}},
    };
    for (const Case& c : cases) {
        std::vector<Pass> passes;
        ProjectRig rig(1, 1, passRecorder(passes));
        rig.node.passMode().setValue(c.mode);
        rig.node.depthPrePass().setValue(c.prePass);
        rig.node.render();
        EXPECT_EQ(passes, c.passes) << c.mode;
        // The low four bits of writeMasks are the colour channels. All of them must be on again,
        // also after a lone depth pass.
        EXPECT_EQ(glStateCache.writeMasks & 0x0f, 0x0f);
    }
}

// Builds the expected projection for each node, with and without a matrix input, and checks that
// the scene gets an identity model-view in its state while the one loaded in GL stays as the
// caller left it.
TEST_F(SceneNodesGl, SgNodesLoadTheirProjectionTimesTheMatrixInputAlone) {
    // Gives the perspective node a known aspect of 800 / 600, since its own aspect is 0.
    glStateCache.setViewport(0, 0, 800, 600);
    const Matrix4 modelview = translationMatrix(0, 0, -3);
    // Differs from the identity, so the check after the draw would notice a node that reset or
    // replaced it.
    glLoadMatrixf(modelview.data());
    const Matrix4 x = translationMatrix(1, 2, 0);
    struct Case {
        const char* key;
        Matrix4 p;
    };
    const Case cases[] = {
        {"sg-ortho", orthoMatrix(-1, 1, -1, 1, -1, 1)},
        // Aspect 0 takes the viewport's.
        {"sg-perspex", perspectiveMatrix(70, 800.0f / 600.0f, 0.1f, 10)},
    };
    for (const Case& c : cases) {
        for (bool withMatrix : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + (withMatrix ? " with matrix" : ""));
            Log log;
            RecordingMatrix matrix("x", log, x);
            SceneProbe scene([&](SceneState& state) {
                EXPECT_EQ(matrixFromArray(state.modelview), identityMatrix4);
                EXPECT_EQ(state.mode, SceneState::NormalPass);
            });
            std::unique_ptr<Node> node;
            // Converted to std::string so that the text is compared and not the pointers.
            if (c.key == std::string("sg-ortho"))
                node = std::make_unique<SgOrthoNode>();
            else
                node = std::make_unique<SgPerspectiveNode>();
            connectAt(*node, SgProjectionNodeSlots::scene, 0, scene);
            if (withMatrix)
                connectAt(*node, SgProjectionNodeSlots::matrix, 0, matrix);
            node->render();
            EXPECT_EQ(scene.draws, 1);
            // The input matrix stands to the right of the projection, so it moves the scene before
            // it is projected.
            EXPECT_TRUE(
                matricesNear(withMatrix ? product(c.p, x) : c.p, glMatrix(GL_PROJECTION_MATRIX)));
            EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), modelview);
            EXPECT_EQ(glStateCache.matrixMode, std::uint32_t(GL_MODELVIEW));
        }
    }
}

TEST_F(SceneNodesGl, SgPrePassDrawsDepthFirstAndTheMaskComesBackAlsoOnThrow) {
    // Switches green off, an unusual mask that cannot be confused with a restore to all channels
    // on.
    glStateCache.setColorMask(true, false, true, true);
    std::vector<Pass> passes;
    SgPerspectiveNode node;
    SceneProbe scene(passRecorder(passes));
    connectAt(node, SgProjectionNodeSlots::scene, 0, scene);
    node.depthPrePass().setValue(true);
    node.render();
    // The second pass is recorded as false because green is still off: the normal pass runs under
    // the caller's mask, not a full one.
    EXPECT_EQ(passes, (std::vector<Pass>{{4, false}, {2, false}}));
    // Bits 0 to 3 stand for red, green, blue and alpha. With green off that is binary 1101, or
    // 0x0d.
    EXPECT_EQ(glStateCache.writeMasks & 0x0f, 0x0d);

    SgPerspectiveNode throwing;
    // Throws on its first draw, which is the depth pre-pass, so the exception leaves while all
    // colour writes are off.
    SceneProbe thrower([](SceneState&) { throw std::runtime_error("scene"); });
    connectAt(throwing, SgProjectionNodeSlots::scene, 0, thrower);
    throwing.depthPrePass().setValue(true);
    EXPECT_THROW(throwing.render(), std::runtime_error);
    EXPECT_EQ(glStateCache.writeMasks & 0x0f, 0x0d);
    GLboolean mask[4];
    // GL is asked too, since the cache could be right while the channels were still masked in GL.
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<bool>(mask, mask + 4), std::vector<bool>({true, false, true, true}));
    glStateCache.setColorMask(true, true, true, true);
}

TEST_F(SceneNodesGl, InitDrawsTheInitPassInTheDefaultState) {
    // The caller's switches are off, the opposite of what the scene has to see during init, so
    // both the change and the restore are visible.
    glStateCache.setCullFaceEnabled(false);
    glStateCache.setDepthTestEnabled(false);
    struct Kind {
        std::unique_ptr<Node> node;
        // Stored per node because the projection scene node has its own slot enumeration, separate
        // from that of the two sg nodes.
        std::uint32_t sceneInput;
    };
    Kind kinds[] = {{std::make_unique<SgOrthoNode>(), SgProjectionNodeSlots::scene},
                    {std::make_unique<SgPerspectiveNode>(), SgProjectionNodeSlots::scene},
                    {std::make_unique<SceneProjectionNode>(), SceneProjectionNodeSlots::scene}};
    for (Kind& kind : kinds) {
        Node* node = kind.node.get();
        SCOPED_TRACE(node->typeKey());
        std::vector<std::uint32_t> modes;
        SceneProbe scene([&](SceneState& state) {
            modes.push_back(state.mode);
            EXPECT_TRUE(glStateCache.isCullFaceEnabled());
            EXPECT_TRUE(glStateCache.isDepthTestEnabled());
            // Thrown after the checks, so the state afterwards is the one restored while the
            // exception passes through init.
            throw std::runtime_error("scene");
        });
        connectAt(*node, kind.sceneInput, 0, scene);
        EXPECT_THROW(node->init(), std::runtime_error);
        // A single entry shows that init draws the scene once and adds no other pass.
        EXPECT_EQ(modes, std::vector<std::uint32_t>({SceneState::InitPass}));
        EXPECT_FALSE(glStateCache.isCullFaceEnabled());
        EXPECT_FALSE(glStateCache.isDepthTestEnabled());
    }
}

TEST_F(SceneNodesGl, WithoutASceneNothingTouchesGl) {
    SgOrthoNode ortho;
    SgPerspectiveNode perspex;
    SceneProjectionNode project;
    SetViewMatrixNode setView;
    ShadowWindingNode winding;
    ToggleCullFaceNode cullFace;
    ToggleDepthTestNode depthTest;
    ToggleDepthWriteNode depthWrite;
    // Options that lead to GL calls when there is a scene are switched on, so the silence below
    // comes from the missing scene alone.
    ortho.depthPrePass().setValue(true);
    project.passMode().setValue(4);
    cullFace.value().setValue(true);
    // Counts from here on, after the nodes are built and set. One counter covers all the draws
    // below.
    KyTest::GlCallCounter counter;
    for (Node* node :
         {static_cast<Node*>(&ortho), static_cast<Node*>(&perspex), static_cast<Node*>(&project)}) {
        node->init();
        node->render();
    }
    SceneState state;
    // In this mode the winding node would swap the front face if it had a scene.
    state.mode = SceneState::DepthPass;
    for (SceneSource* filter :
         {static_cast<SceneSource*>(&setView), static_cast<SceneSource*>(&winding),
          static_cast<SceneSource*>(&cullFace), static_cast<SceneSource*>(&depthTest),
          static_cast<SceneSource*>(&depthWrite)})
        filter->drawScene(state);
    // The message is built only on failure, when there is at least one call for front() to return.
    EXPECT_EQ(counter.total(), 0u) << KyTest::toString(counter.calls().front());
    EXPECT_EQ(state.viewMatrix, nullptr);
}

// The toggles: the switch at the node's value during the draw, and the caller's value after it,
// also when the scene throws.
template <class Toggle, class Switch> void checkToggle() {
    // Runs all eight combinations of caller value, node value and throwing. Where the two values
    // differ, the switch has to change and come back; where they agree, it must stay as it is.
    for (bool caller : {false, true}) {
        for (bool value : {false, true}) {
            for (bool throws : {false, true}) {
                Switch::set(caller);
                Toggle node;
                node.value().setValue(value);
                // Starts as the opposite of the expected value, so a scene that was not drawn
                // makes the check below fail.
                bool during = !value;
                SceneProbe scene([&](SceneState&) {
                    during = Switch::get();
                    if (throws)
                        throw std::runtime_error("scene");
                });
                connectAt(node, 0, 0, scene);
                SceneState state;
                if (throws)
                    EXPECT_THROW(node.drawScene(state), std::runtime_error);
                else
                    node.drawScene(state);
                EXPECT_EQ(during, value) << node.typeKey() << " " << caller << value << throws;
                EXPECT_EQ(Switch::get(), caller) << node.typeKey();
            }
        }
    }
}

TEST_F(SceneNodesGl, TogglesSetTheirSwitchForTheDrawAndPutItBack) {
    checkToggle<ToggleCullFaceNode, CullFaceSwitch>();
    checkToggle<ToggleDepthTestNode, DepthTestSwitch>();
    checkToggle<ToggleDepthWriteNode, DepthWriteSwitch>();
    // The last rounds of checkToggle run with the caller's value true, so depth writes and culling
    // must be on here. Asking GL shows that the restore reached it and not just the cache.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// Tries both windings, because the node has to swap whatever is set instead of choosing a fixed
// face. Mode 2 must leave the face alone, while 4, 8 and 16 must swap it for the draw and put it
// back.
TEST_F(SceneNodesGl, ShadowWindingSwapsTheFrontFaceInDepthOnlyPasses) {
    for (std::uint32_t mode : {2u, 4u, 8u, 16u}) {
        for (std::uint32_t face : {std::uint32_t(GL_CCW), std::uint32_t(GL_CW)}) {
            glStateCache.setFrontFace(face);
            std::uint32_t during = 0;
            // The face as GL reports it during the draw, compared with the cached one to show that
            // the two agree.
            GLint inGl = 0;
            SceneProbe scene([&](SceneState&) {
                during = glStateCache.frontFace;
                glGetIntegerv(GL_FRONT_FACE, &inGl);
            });
            ShadowWindingNode node;
            connectAt(node, 0, 0, scene);
            SceneState state;
            state.mode = mode;
            node.drawScene(state);
            const std::uint32_t swapped = face == GL_CCW ? GL_CW : GL_CCW;
            EXPECT_EQ(during, mode == 2 ? face : swapped) << mode;
            EXPECT_EQ(std::uint32_t(inGl), during);
            EXPECT_EQ(glStateCache.frontFace, face);
        }
    }
    // The loop ends with GL_CW set, so the usual winding is put back before the test ends.
    glStateCache.setFrontFace(GL_CCW);
}

} // namespace

} // namespace scene_nodes_gl_test
