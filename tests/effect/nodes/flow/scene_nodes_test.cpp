// The clear, projection scene and scene filter nodes without GL: their shapes and defaults, the
// records of version 0, and the view matrices "set-view" hands down.

#include "tests/effect/nodes/flow/matrix_node_support.h"
#include "tests/effect/nodes/flow/scene_probe.h"

#include "base/demo_writer.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/enum_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/flow/clear_nodes.h"
#include "effect/nodes/flow/scene_projection_nodes.h"
#include "effect/nodes/flow/scene_state_nodes.h"
#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace scene_nodes_test {

using namespace MatrixNodeTest;
using namespace FlowTest;

namespace {

// One row of the table below: a registry key and what a node created by it must report. The label
// is separate from the key, so several keys can share one.
struct Shape {
    const char* key;
    const char* label;
    std::uint32_t inputs;
    std::uint32_t statics;
    std::uint32_t dynamics;
    std::uint16_t version;
};

// Keys such as "project" and "sg.project" are two spellings with the same shape. The rows with
// version 1 are the ones that have static properties; the version-0 test below covers how their
// older records load.
const Shape shapes[] = {
    {"clear2", "clear", 0, 0, 5, 0},
    {"clear.vector", "clear", 0, 0, 5, 0},
    {"sg-ortho", "ortho", 2, 1, 6, 1},
    {"sg-perspex", "perspex", 2, 1, 4, 1},
    {"project", "project", 3, 2, 1, 1},
    {"sg.project", "project", 3, 2, 1, 1},
    {"set-view", "set-view", 1, 0, 0, 0},
    {"sg.set-view", "set-view", 1, 0, 0, 0},
    {"shd-winding", "shd-winding", 1, 0, 0, 0},
    {"toggle-cull-face", "cull-face", 1, 0, 1, 0},
    {"toggle-depth-test", "depth-test", 1, 0, 1, 0},
    {"toggle-depth-write", "depth-write", 1, 0, 1, 0},
};

TEST(SceneNodes, ShapesAndLabels) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.key);
        const auto node = makeNode(shape.key);
        EXPECT_STREQ(node->label(), shape.label);
        EXPECT_EQ(node->inputCount(), shape.inputs);
        EXPECT_EQ(node->staticPropCount(), shape.statics);
        EXPECT_EQ(node->dynamicPropCount(), shape.dynamics);
        EXPECT_EQ(node->formatVersion(), shape.version);
        for (std::uint32_t i = 0; i < shape.dynamics; ++i)
            EXPECT_STREQ(node->dynamicProp(i)->name(), "");
    }
}

// Static and dynamic properties are numbered separately, so slot 0 may exist in both and the
// caller has to say which is meant. The cast is to a reference: a property of another type throws
// std::bad_cast and fails the test.
bool boolAt(Node& node, std::uint32_t slot, bool isStatic = false) {
    auto* property = isStatic ? node.staticProp(slot) : node.dynamicProp(slot);
    return dynamic_cast<BoolPropBase&>(*property).value();
}

float floatAt(Node& node, std::uint32_t slot) {
    return dynamic_cast<FloatPropBase&>(*node.dynamicProp(slot)).value();
}

TEST(SceneNodes, ClearNodesStartClearingColourAndDepthToBlack) {
    ClearNode clear;
    EXPECT_EQ(clear.color().colorModel(), 1); // HSV
    // The colour is held as HSV, so this also goes through the conversion to RGB. Black is opaque
    // here, while the vector node below starts with 0 in its fourth component too.
    const Kyen::Rgba black = clear.color().rgba();
    EXPECT_EQ(std::vector<float>({black.r, black.g, black.b, black.a}),
              std::vector<float>({0, 0, 0, 1}));
    ClearVectorNode vector;
    EXPECT_EQ(vector.color().value(), (std::array<float, 4>{0, 0, 0, 0}));
    // Both nodes have the same layout behind the colour in slot 0: four flags in slots 1 to 4, the
    // first two on. The casts give the braced list one element type.
    for (Node* node : {static_cast<Node*>(&clear), static_cast<Node*>(&vector)}) {
        EXPECT_EQ(std::vector<bool>(
                      {boolAt(*node, 1), boolAt(*node, 2), boolAt(*node, 3), boolAt(*node, 4)}),
                  std::vector<bool>({true, true, false, false}));
    }
}

TEST(SceneNodes, ProjectionNodesStartWithTheirDefaults) {
    const auto ortho = makeNode("sg-ortho");
    const auto perspex = makeNode("sg-perspex");
    // The six values are three pairs of a lower and an upper bound: even slots hold -1 and odd
    // slots hold 1.
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(floatAt(*ortho, i), i % 2 == 0 ? -1.0f : 1.0f);
    EXPECT_EQ(std::vector<float>({floatAt(*perspex, 0), floatAt(*perspex, 1), floatAt(*perspex, 2),
                                  floatAt(*perspex, 3)}),
              std::vector<float>({70, 0, 0.1f, 10}));
    // Both projection nodes share one slot layout, so the same checks serve for each. The pre-pass
    // flag is a static property, hence the last argument.
    for (Node* node : {ortho.get(), perspex.get()}) {
        EXPECT_FALSE(boolAt(*node, SgProjectionNodeSlots::depthPrePass, true));
        const Input& matrix = *node->input(SgProjectionNodeSlots::matrix);
        // The matrix input is optional: it starts without a sink and takes at most one. The scene
        // input below has exactly one sink from the start.
        EXPECT_EQ(matrix.minSinks(), 0);
        EXPECT_EQ(matrix.maxSinks(), 1);
        EXPECT_EQ(matrix.sinkCount(), 0u);
        const Input& scene = *node->input(SgProjectionNodeSlots::scene);
        EXPECT_EQ(scene.minSinks(), 1);
        EXPECT_EQ(scene.maxSinks(), 1);
        EXPECT_EQ(scene.sinkCount(), 1u);
    }

    SceneProjectionNode project;
    EXPECT_EQ(project.passMode().value(), 2);
    EXPECT_FALSE(project.depthPrePass().value());
    EXPECT_EQ(project.index().value(), 0);
    // Unlike the nodes above, this one needs at least one sink on each of its three inputs. Only
    // input 0 is limited to one; a maximum of 0 stands for no limit.
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(project.input(i)->sinkCount(), 1u);
        EXPECT_EQ(project.input(i)->minSinks(), 1);
        EXPECT_EQ(project.input(i)->maxSinks(), i == 0 ? 1 : 0); // matrix inputs: no limit
    }
}

TEST(SceneNodes, TogglesStartOff) {
    for (const char* key : {"toggle-cull-face", "toggle-depth-test", "toggle-depth-write"})
        EXPECT_FALSE(boolAt(*makeNode(key), 0)) << key;
}

// A version-0 node record: the empty name, version 0, then the records of the given properties.
std::string versionZeroRecord(Encoding encoding, const std::vector<StaticProperty*>& properties) {
    // The properties write themselves, so their part of the record follows the chosen encoding.
    // Their order in the list is the order in the record and has to match the order in which the
    // node reads version 0.
    return recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
        writer.writeString("");
        writer.write(std::uint16_t(0));
        for (StaticProperty* property : properties)
            property->write(writer);
    });
}

TEST(SceneNodes, VersionZeroRecordsLoadWithoutThePrePassOrThePassMode) {
    for (Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        // The sg nodes stored their projection values alone.
        for (const char* key : {"sg-ortho", "sg-perspex"}) {
            SCOPED_TRACE(key);
            const auto donor = makeNode(key);
            // These pointers belong to the donor, which has to live until the record has been
            // written from them.
            std::vector<StaticProperty*> values;
            for (std::uint32_t i = 0; i < donor->dynamicPropCount(); ++i) {
                // Each slot gets a value of its own, 0.5, 1.5, 2.5 and so on. None equals the
                // default of its slot, so a value that was skipped or read into the wrong slot
                // shows up.
                dynamic_cast<FloatPropBase&>(*donor->dynamicProp(i)).setValue(float(i) + 0.5f);
                values.push_back(donor->dynamicProp(i));
            }
            const auto loaded = makeNode(key);
            NodeTest::readNodeRecord(*loaded, versionZeroRecord(encoding, values), encoding, 1);
            for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i)
                EXPECT_EQ(floatAt(*loaded, i), float(i) + 0.5f);
            // The record holds no pre-pass flag, so the static property must keep its default.
            EXPECT_FALSE(boolAt(*loaded, 0, true));
        }
        // "project" stored the pre-pass flag and the index.
        SceneProjectionNode donor;
        // Both values differ from the defaults, false and 0, so finding them in the loaded node
        // proves that they were read. The pass mode is absent from the record and must stay at its
        // default of 2.
        donor.depthPrePass().setValue(true);
        donor.index().setValue(7);
        SceneProjectionNode loaded;
        NodeTest::readNodeRecord(
            loaded, versionZeroRecord(encoding, {&donor.depthPrePass(), &donor.index()}), encoding,
            1);
        EXPECT_TRUE(loaded.depthPrePass().value());
        EXPECT_EQ(loaded.index().value(), 7);
        EXPECT_EQ(loaded.passMode().value(), 2);
    }
}

TEST(SceneNodes, CurrentRecordsLoadWhatWasSaved) {
    const auto encoding = Encoding::Binary;
    SceneProjectionNode saved;
    // All three values differ from the defaults 2, false and 0, so a property left out of the
    // record would be noticed. The negative index also checks that the sign survives.
    saved.passMode().setValue(16);
    saved.depthPrePass().setValue(true);
    saved.index().setValue(-3);
    SceneProjectionNode loaded;
    NodeTest::readNodeRecord(loaded, NodeTest::nodeRecord(saved, encoding), encoding, 1);
    EXPECT_EQ(loaded.passMode().value(), 16);
    EXPECT_TRUE(loaded.depthPrePass().value());
    EXPECT_EQ(loaded.index().value(), -3);
}

// What a draw below "set-view" saw: the view and inverse view matrices.
struct SeenViews {
    // Both matrices are copies made during the draw. Keeping the pointers from the state would not
    // do, because the node puts the old ones back when its draw ends.
    Matrix4 view;
    Matrix4 inverseView;
};

// The probe holds a reference to the vector, so the vector has to outlive the probe.
SceneProbe viewRecorder(std::vector<SeenViews>& seen) {
    return SceneProbe([&seen](SceneState& state) {
        seen.push_back(
            {matrixFromArray(state.viewMatrix), matrixFromArray(state.inverseViewMatrix)});
    });
}

TEST(SceneNodes, SetViewHandsDownTheModelviewAndItsInverse) {
    struct Case {
        Matrix4 modelview;
        Matrix4 inverse;
    };
    // 0.6 and 0.8 are the cosine and sine of one angle, as 0.36 + 0.64 = 1. The inverse of a
    // rotation is its transpose, which is why the expected matrix only swaps the signs of s.
    const float c = 0.6f, s = 0.8f; // a rotation about z
    const Case cases[] = {
        {translationMatrix(1, 2, 3), translationMatrix(-1, -2, -3)},
        {matrixFromRows({c, -s, 0, s, c, 0, 0, 0, 1}),
         matrixFromRows({c, s, 0, -s, c, 0, 0, 0, 1})},
    };
    for (const Case& testCase : cases) {
        std::vector<SeenViews> seen;
        SceneProbe scene = viewRecorder(seen);
        SetViewMatrixNode node;
        connectAt(node, 0, 0, scene);
        SceneState state;
        std::copy(testCase.modelview.begin(), testCase.modelview.end(), state.modelview);
        node.drawScene(state);
        ASSERT_EQ(seen.size(), 1u);
        // The view is a plain copy of the model-view and must match exactly. The inverse is
        // computed, so it is compared with a tolerance.
        EXPECT_EQ(seen[0].view, testCase.modelview);
        EXPECT_TRUE(matricesNear(testCase.inverse, seen[0].inverseView));
        // The state began without view matrices, so after the draw both pointers must be null
        // again and the model-view unchanged.
        EXPECT_EQ(state.viewMatrix, nullptr);
        EXPECT_EQ(state.inverseViewMatrix, nullptr);
        EXPECT_EQ(matrixFromArray(state.modelview), testCase.modelview);
    }
}

TEST(SceneNodes, NestedSetViewsRestoreTheOuterReferencesAlsoWhenTheSceneThrows) {
    // These arrays only provide two distinct addresses to be restored. The test compares the
    // pointers and not the contents.
    const float callerView[16] = {};
    const float callerInverse[16] = {};
    const float* innerView = nullptr;
    // The pointer is noted before the throw, so the test can still check what the inner scene saw.
    SceneProbe thrower([&](SceneState& state) {
        innerView = state.viewMatrix;
        throw std::runtime_error("scene");
    });
    SetViewMatrixNode inner;
    connectAt(inner, 0, 0, thrower);
    const float* outerView = nullptr;
    // This scene sits between the two nodes. It catches the exception itself, so the inner node is
    // left by a throw and the outer one by a normal return, and both ways out must restore the
    // state.
    SceneProbe middle([&](SceneState& state) {
        outerView = state.viewMatrix;
        // Element 12 is the x translation in column-major order. Changing it between the two nodes
        // shows that the inner one takes the model-view at the time of its own draw: its view has
        // 5 there.
        state.modelview[12] = 5; // the model-view the inner node sees
        EXPECT_THROW(inner.drawScene(state), std::runtime_error);
        EXPECT_EQ(state.viewMatrix, outerView);
    });
    SetViewMatrixNode outer;
    connectAt(outer, 0, 0, middle);
    SceneState state;
    state.viewMatrix = callerView;
    state.inverseViewMatrix = callerInverse;
    outer.drawScene(state);
    // While a node draws, the state points into the matrix stored in that node, and nested nodes
    // do not share storage. The node therefore has to stay alive for the whole draw.
    EXPECT_EQ(outerView, outer.view().data());
    EXPECT_EQ(innerView, inner.view().data());
    EXPECT_EQ(inner.view()[12], 5);
    EXPECT_EQ(state.viewMatrix, callerView);
    EXPECT_EQ(state.inverseViewMatrix, callerInverse);
}

} // namespace

} // namespace scene_nodes_test
