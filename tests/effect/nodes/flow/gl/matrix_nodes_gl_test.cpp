// The matrix nodes on a GL context: apply multiplies onto the current GL matrix exactly what
// transform multiplies onto a given one, the calls it issues (none for zero Euler angles and
// damaged values), and the matrix application node's restoring of both matrices.

#include "tests/effect/nodes/flow/matrix_node_support.h"
#include "tests/effect/nodes/flow/recording_sources.h"

#include "effect/core/math/rotation_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "gfx/binding/gl_api.h"
#include "gfx/state/gl_state_cache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_render_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace matrix_nodes_gl_test {

using namespace MatrixNodeTest;
using KyTest::callText;

namespace {

class MatrixNodesGl : public KyTest::GlRenderTest {};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Reads the matrix back from GL itself. Any mode other than GL_PROJECTION reads the model-view
// matrix.
Matrix4 currentMatrix(GLenum mode) {
    Matrix4 m;
    glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.data());
    return m;
}

using Setup = std::function<void(Node&)>;

// Writes slot 0, which is where the rotation nodes configured here keep their angle.
Setup angle(float degrees) {
    return [degrees](Node& node) { setFloat(node, 0, degrees); };
}

// Chains set-ups: it sets its own slot and then runs the one passed as more. The captures are
// copies, so nested temporaries such as vector(origin, ..., vector(axis, ..., angle(37))) remain
// usable after the full expression ends. The check is needed because calling an empty
// std::function throws.
Setup vector(std::uint32_t slot, Vector3 value, Setup more = {}) {
    return [=](Node& node) {
        setVector(node, slot, value);
        if (more)
            more(node);
    };
}

// Fills the slots from 0 upwards. Slots beyond the list keep their defaults, so floats({0, nan})
// damages only the second value of an ortho node.
Setup floats(std::vector<float> values) {
    return [values](Node& node) {
        for (std::uint32_t i = 0; i < values.size(); ++i)
            setFloat(node, i, values[i]);
    };
}

// A rotation about a pivot: the source of the inversion nodes.
std::unique_ptr<Node> placement() {
    // The axis (1, 2, -2) has length 3, so a node that forgot to normalise it would give a wrong
    // matrix. The result is a rotation plus a shift, which has an inverse.
    auto node = makeNode("rotate.origin");
    vector(OriginRotateOpNodeSlots::origin, {0.5f, -1, 0.25f},
           vector(OriginRotateOpNodeSlots::axis, {1, 2, -2}, angle(37)))(*node);
    return node;
}

// Every matrix node with property values of its own.
const std::vector<std::pair<const char*, Setup>> configuredNodes = {
    {"matrix.rotate", vector(RotateOpNodeSlots::axis, {1, 2, -2}, angle(37))},
    {"matrix.rotate.x", angle(37)},
    {"matrix.rotate.y", angle(-37)},
    {"matrix.rotate.z", angle(137)},
    {"matrix.rotate.xyz", vector(EulerRotateOpNodeSlots::angles, {30, -45, 60})},
    {"matrix.rotate.zyx", vector(EulerRotateOpNodeSlots::angles, {30, -45, 60})},
    {"rotate.origin", vector(OriginRotateOpNodeSlots::origin, {0.5f, -1, 0.25f},
                             vector(OriginRotateOpNodeSlots::axis, {1, 2, -2}, angle(37)))},
    {"rotate.origin.x", vector(OriginAxisRotateOpNodeSlots::origin, {0.5f, -1, 0.25f}, angle(37))},
    {"rotate.origin.y", vector(OriginAxisRotateOpNodeSlots::origin, {0.5f, -1, 0.25f}, angle(37))},
    {"rotate.origin.z", vector(OriginAxisRotateOpNodeSlots::origin, {0.5f, -1, 0.25f}, angle(37))},
    {"matrix.scale", vector(ScaleTranslateOpNodeSlots::amount, {2, -0.5f, 0.25f})},
    {"matrix.scale.x", floats({1.5f})},
    {"matrix.scale.y", floats({-1.5f})},
    {"matrix.scale.z", floats({0})},
    {"matrix.scale.uniform", floats({-0.75f})},
    {"matrix.xlate", vector(ScaleTranslateOpNodeSlots::amount, {0.5f, -1, 0.25f})},
    {"matrix.xlate.x", floats({0.75f})},
    {"matrix.xlate.y", floats({-0.75f})},
    {"matrix.xlate.z", floats({1.25f})},
    {"matrix.id", {}},
    {"matrix-op-mult",
     floats({0.5f, -0.25f, 0, 1, 0.25f, 0.75f, 0.5f, -1, 0, 0.5f, 1.25f, 0.5f, 0, 0, 0, 1})},
    {"matrix.invert.ortho", {}},
    {"matrix.invert.affine", {}},
    {"matrix.ortho", floats({-2, 1, -1, 3, 0.5f, 4})},
    {"matrix.perspex", floats({50, 0, 0.5f, 4})}, // the cached viewport's aspect
    {"cube.px", {}},
    {"cube.nx", {}},
    {"cube.py", {}},
    {"cube.ny", {}},
    {"cube.pz", {}},
    {"cube.nz", {}},
};

// Compares two independent routes to the same product for each configured node: transformed()
// computes it on the CPU, and apply() lets GL multiply onto the loaded matrix.
TEST_F(MatrixNodesGl, ApplyMultipliesWhatTransformDoesOntoTheCurrentMatrix) {
    const auto source = placement();
    // A start matrix other than the identity shows the order of multiplication, because onto the
    // identity both orders give the same result. Its turn and shift do not commute with most of
    // the node matrices.
    const Matrix4 start = product(translationMatrix(0.5f, 1, -1), rotationMatrix(20, {0, 1, 0}));
    for (const auto& [key, setup] : configuredNodes) {
        const auto node = makeNode(key);
        // An empty set-up leaves the node at its defaults.
        if (setup)
            setup(*node);
        // Among the configured nodes, a single input marks those that need a source matrix, the
        // inversion nodes. They get the pivot rotation.
        if (node->inputCount() == 1)
            connect(*node, InvertMatrixNodeSlots::matrix, *source);
        for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
            for (const Matrix4& before : {identityMatrix4, start}) {
                SCOPED_TRACE(std::string(key) +
                             (mode == GL_MODELVIEW ? " model-view" : " projection") +
                             (before == identityMatrix4 ? " from the identity" : " from a matrix"));
                // Selecting the mode has to come first: push, load, apply and pop all act on the
                // stack of the selected mode.
                glStateCache.setMatrixMode(mode);
                glPushMatrix();
                glLoadMatrixf(before.data());
                matrixSource(*node).apply();
                // Read before the pop, which brings back the matrix from before the load.
                const Matrix4 applied = currentMatrix(mode);
                glPopMatrix();
                // Uses a small tolerance because GL may round the product differently from the
                // CPU.
                EXPECT_TRUE(matricesNear(transformed(*node, before), applied, 1e-6f));
                // Apply must multiply onto whichever matrix is current and leave the selection
                // alone. The mode is queried from GL, so a switch that bypassed the cache would
                // show too.
                GLint selected = 0;
                glGetIntegerv(GL_MATRIX_MODE, &selected);
                EXPECT_EQ(GLenum(selected), mode);
            }
        }
    }
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

// One node with the exact calls its apply must make, in order. An empty setup tests the defaults,
// and an empty list of calls means that GL is not called at all.
struct CallCase {
    const char* key;
    Setup setup;
    std::vector<std::string> calls;
};

TEST_F(MatrixNodesGl, ApplyIssuesTheFixedFunctionCallsOfItsValues) {
    // Arguments are compared as text. The axis {0, 0, -5} is expected as {0, 0, -1}, so the node
    // hands GL a unit axis. The glMultMatrixf entries carry no values, as the matrices themselves
    // are compared in the test above.
    const CallCase cases[] = {
        // The Euler nodes leave out zero angles (either sign), in their own order.
        {"matrix.rotate.xyz", {}, {}},
        {"matrix.rotate.zyx", {}, {}},
        {"matrix.rotate.xyz",
         vector(EulerRotateOpNodeSlots::angles, {0, 30, -0.0f}),
         {callText("glRotatef", {30, 0, 1, 0})}},
        {"matrix.rotate.xyz",
         vector(EulerRotateOpNodeSlots::angles, {10, 0, 20}),
         {callText("glRotatef", {10, 1, 0, 0}), callText("glRotatef", {20, 0, 0, 1})}},
        {"matrix.rotate.zyx",
         vector(EulerRotateOpNodeSlots::angles, {10, 0, 20}),
         {callText("glRotatef", {20, 0, 0, 1}), callText("glRotatef", {10, 1, 0, 0})}},
        // Single-angle nodes always make their call.
        {"matrix.rotate.x", {}, {callText("glRotatef", {0, 1, 0, 0})}},
        {"matrix.rotate.y", {}, {callText("glRotatef", {0, 0, 1, 0})}},
        {"matrix.rotate.z", {}, {callText("glRotatef", {0, 0, 0, 1})}},
        {"matrix.rotate", {}, {callText("glRotatef", {0, 0, 0, 1})}},
        {"matrix.rotate",
         vector(RotateOpNodeSlots::axis, {0, 0, -5}, angle(30)),
         {callText("glRotatef", {30, 0, 0, -1})}},
        {"rotate.origin.y",
         vector(OriginAxisRotateOpNodeSlots::origin, {1, 2, 3}),
         {callText("glTranslatef", {1, 2, 3}), callText("glRotatef", {0, 0, 1, 0}),
          callText("glTranslatef", {-1, -2, -3})}},
        {"matrix.scale", {}, {callText("glScalef", {1, 1, 1})}},
        {"matrix.scale.uniform", floats({2}), {callText("glScalef", {2, 2, 2})}},
        {"matrix.xlate.z", floats({4}), {callText("glTranslatef", {0, 0, 4})}},
        {"matrix.id", {}, {callText("glLoadIdentity")}},
        {"matrix-op-mult", {}, {callText("glMultMatrixf")}},
        {"matrix.ortho", {}, {callText("glOrtho", {-1, 1, -1, 1, -1, 1})}},
        {"matrix.perspex", {}, {callText("glMultMatrixf")}},
        {"cube.nz", {}, {callText("glMultMatrixf")}},
        {"matrix.invert.affine", {}, {}}, // without a source
        // Damaged values and axes without a direction make no call at all.
        {"matrix.rotate.z", angle(nan), {}},
        {"matrix.rotate", vector(RotateOpNodeSlots::axis, {0, 0, 0}, angle(30)), {}},
        {"rotate.origin.x", vector(OriginAxisRotateOpNodeSlots::origin, {0, nan, 0}), {}},
        {"matrix.rotate.zyx", vector(EulerRotateOpNodeSlots::angles, {0, 0, nan}), {}},
        {"matrix.scale.x", floats({-std::numeric_limits<float>::infinity()}), {}},
        {"matrix.xlate", vector(ScaleTranslateOpNodeSlots::amount, {nan, 0, 0}), {}},
        {"matrix-op-mult", floats({nan}), {}},
        {"matrix.ortho", floats({0, nan}), {}},
    };
    for (const CallCase& c : cases) {
        const auto node = makeNode(c.key);
        if (c.setup)
            c.setup(*node);
        // Apply changes the current matrix, so each case works on a pushed copy and the next one
        // starts from the same matrix.
        glPushMatrix();
        std::vector<std::string> calls;
        {
            // The counter lives only around apply, which keeps the push and the pop out of the
            // list. The texts are copied to the outer variable before the counter goes away.
            KyTest::GlCallCounter counter;
            matrixSource(*node).apply();
            calls = KyTest::callTexts(counter);
        }
        glPopMatrix();
        EXPECT_EQ(calls, c.calls) << c.key;
    }
}

// Writes down the matrices it is drawn with, and throws when asked to.
class WitnessScene : public FlowTest::RecordingScene {
public:
    using RecordingScene::RecordingScene;
    // Records first and throws last, so the matrices of a throwing draw can be checked as well. It
    // notes both the state's copy and the one loaded in GL, which the node has to keep in step.
    void drawScene(SceneState& state) override {
        RecordingScene::drawScene(state);
        std::copy(state.modelview, state.modelview + 16, stateMatrix.begin());
        glMatrix = currentMatrix(GL_MODELVIEW);
        if (throws)
            throw std::runtime_error("scene failed");
    }
    bool throws = false;
    // Starts as all zeros, which cannot equal the expected product, so a scene that was not drawn
    // at all fails the comparison.
    Matrix4 stateMatrix{};
    Matrix4 glMatrix{};
};

// Runs the node once with a scene that returns and once with one that throws. Both runs expect the
// product during the draw and the caller's view in the state and in GL afterwards.
TEST_F(MatrixNodesGl, MatrixApplicationDrawsWithTheProductAndRestoresBothMatrices) {
    FlowTest::Log log;
    WitnessScene scene("scene", log);
    const auto turn = makeNode("matrix.rotate.z");
    setFloat(*turn, AxisRotateOpNodeSlots::angle, 90);
    const auto node = makeNode("matrix.apply");
    connect(*node, MatrixApplyNodeSlots::scene, scene);
    connect(*node, MatrixApplyNodeSlots::matrix, *turn);
    // The registry hands out a plain Node. The reference cast throws std::bad_cast if the node is
    // not a scene source.
    auto& apply = dynamic_cast<SceneSource&>(*node);

    const Matrix4 view = translationMatrix(1, 2, 3);
    // The node's matrix goes on the right, so it acts on the scene before the view does. The point
    // (1, 0, 0) turns to (0, 1, 0) and then moves to (1, 3, 3); in the other order it would end at
    // (-2, 2, 3).
    const Matrix4 drawn = product(view, matrixOf(*turn));
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the scene throws" : "the scene draws");
        scene.throws = throws;
        SceneState state;
        std::copy(view.begin(), view.end(), state.modelview);
        // State and GL start with the same view, because the node changes and restores both.
        glLoadMatrixf(view.data());
        if (throws)
            EXPECT_THROW(apply.drawScene(state), std::runtime_error);
        else
            apply.drawScene(state);
        EXPECT_EQ(scene.stateMatrix, drawn);
        EXPECT_EQ(scene.glMatrix, drawn);
        EXPECT_TRUE(std::equal(view.begin(), view.end(), state.modelview));
        EXPECT_EQ(currentMatrix(GL_MODELVIEW), view);
    }
    glLoadIdentity();
}

// Shows that the identity node replaces the current matrix instead of multiplying onto it, and
// does so for whichever matrix mode is selected.
TEST_F(MatrixNodesGl, IdentityApplyResetsTheProjectionToo) {
    glStateCache.setMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // Makes the projection differ from the identity, so the check below cannot pass without the
    // node's call.
    glOrtho(-2, 3, -4, 5, -6, 7);
    matrixSource(*makeNode("matrix.id")).apply();
    EXPECT_EQ(currentMatrix(GL_PROJECTION), identityMatrix4);
    // The pop must come before the switch back to the model-view mode, or it would take a matrix
    // off the wrong stack.
    glPopMatrix();
    glStateCache.setMatrixMode(GL_MODELVIEW);
}

} // namespace

} // namespace matrix_nodes_gl_test
