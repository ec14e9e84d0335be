// The identity, multiply, inversion, cube-face and projection nodes' matrices, and the
// matrix application node's paths that need no GL.

#include "matrix_node_support.h"
#include "recording_sources.h"

#include "effect/core/math/rotation_matrix.h"
#include "effect/core/scene/scene_state.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace matrix_basic_nodes_test {

using namespace MatrixNodeTest;

namespace {

// Sends known matrices and points through the basic matrix nodes and compares the results with
// values worked out by hand. Nodes are made by key and set up by property slot; transformed then
// multiplies a node's matrix onto the right of a given one, and matrixOf does the same starting
// from the identity. Matrices are column-major, so row r, column c sits at index 4 * c + r. The
// perspective test changes the global viewport cache and has to put it back.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The identity node replaces what has been gathered so far instead of multiplying by a neutral
// matrix. Both the caller's translation (7, 8, 9) and the sequence's own (1, 0, 0) are lost, and
// only the scale appended after it remains.
TEST(MatrixBasicNodes, IdentityInASequenceDiscardsTheMatricesBeforeIt) {
    const auto seq = makeNode("matrix-op-seq");
    const auto translate = makeNode("matrix.xlate");
    setVector(*translate, ScaleTranslateOpNodeSlots::amount, {1, 0, 0});
    const auto id = makeNode("matrix.id");
    const auto scale = makeNode("matrix.scale.uniform");
    setFloat(*scale, ScaleTranslateOpNodeSlots::amount, 2);
    for (Node* node : {translate.get(), id.get(), scale.get()})
        append(*seq, *node);
    EXPECT_EQ(transformed(*seq, translationMatrix(7, 8, 9)), scaleMatrix(2, 2, 2));
}

TEST(MatrixBasicNodes, MultiplyPropertiesHoldTheMatrixRowByRow) {
    const auto node = makeNode("matrix-op-mult");
    const Matrix4 m = product(translationMatrix(1, 2, 3), scaleMatrix(2, 3, 4));
    EXPECT_EQ(transformed(*node, m), m);
    // Row 0, column 3 is the x translation, so the otherwise untouched identity becomes a
    // translation by 5.
    setFloat(*node, MultiplyOpNodeSlots::element(0, 3), 5);
    EXPECT_EQ(matrixOf(*node), translationMatrix(5, 0, 0));
    // Property i belongs to row i / 4, column i % 4, while the matrix is stored by columns.
    // Property 6, for example, is row 1, column 2 and arrives at a[9].
    for (std::uint32_t i = 0; i < 16; ++i)
        setFloat(*node, i, float(i));
    const Matrix4 a = matrixOf(*node);
    for (std::uint32_t row = 0; row < 4; ++row) {
        for (std::uint32_t column = 0; column < 4; ++column)
            EXPECT_EQ(a[4 * column + row], float(4 * row + column)) << row << ", " << column;
    }
    // One NaN among the sixteen elements is enough to make the node leave the caller's matrix as
    // it is.
    setFloat(*node, MultiplyOpNodeSlots::element(2, 1), nan);
    EXPECT_EQ(transformed(*node, m), m);
}

TEST(MatrixBasicNodes, InversesOfTheConnectedMatrix) {
    const auto scale = makeNode("matrix.scale");
    setVector(*scale, ScaleTranslateOpNodeSlots::amount, {2, 4, 8});
    const auto rigid = makeNode("matrix.invert.ortho");
    const auto affine = makeNode("matrix.invert.affine");
    const Matrix4 m = translationMatrix(1, 2, 3);
    for (Node* node : {rigid.get(), affine.get()}) {
        EXPECT_EQ(transformed(*node, m), m) << "without a source";
        connect(*node, InvertMatrixNodeSlots::matrix, *scale);
    }
    // The rigid inverse expects a rotation with a translation, whose 3x3 part is inverted by
    // transposing it. A transposed scale is the same scale, so 2, 4, 8 come back unchanged, while
    // the affine node gives the true reciprocals.
    EXPECT_EQ(matrixOf(*rigid), scaleMatrix(2, 4, 8));
    EXPECT_EQ(matrixOf(*affine), scaleMatrix(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(transformed(*affine, m), product(m, scaleMatrix(0.5f, 0.25f, 0.125f)));

    FlowTest::Log log;
    // A turn and a shift without any scale, so the rigid inverse is exact here up to rounding.
    const Matrix4 placement = product(translationMatrix(1, 2, 3), rotationMatrix(90, {0, 0, 1}));
    FlowTest::RecordingMatrix source("placement", log, placement);
    const auto inverse = makeNode("mx-invert");
    connect(*inverse, InvertMatrixNodeSlots::matrix, source);
    EXPECT_TRUE(matricesNear(identityMatrix4, transformed(*inverse, placement)));
    // Recomputed from the source on every call.
    matrixOf(*inverse);
    // One entry comes from transformed and one from matrixOf. The bare id shows that the source
    // was asked through transform, as apply would have logged "placement.apply".
    EXPECT_EQ(log, (FlowTest::Log{"placement", "placement"}));
}

TEST(MatrixBasicNodes, CubeFacesLookAlongTheirDirectionWithTheirUpVector) {
    const struct {
        const char* key;
        Vector3 along;
        Vector3 up;
    } faces[] = {
        {"cube.px", {1, 0, 0}, {0, -1, 0}}, {"cube.nx", {-1, 0, 0}, {0, -1, 0}},
        {"cube.py", {0, 1, 0}, {0, 0, 1}},  {"cube.ny", {0, -1, 0}, {0, 0, -1}},
        {"cube.pz", {0, 0, 1}, {0, -1, 0}}, {"cube.nz", {0, 0, -1}, {0, -1, 0}},
    };
    for (const auto& face : faces) {
        const Matrix4 view = matrixOf(*makeNode(face.key));
        // The last argument, w = 0, makes this a direction. A view looks down -z with +y up, so
        // the face's direction must land on (0, 0, -1) and its up vector on (0, 1, 0).
        EXPECT_EQ(transformPoint(view, face.along[0], face.along[1], face.along[2], 0),
                  (std::array<float, 4>{0, 0, -1, 0}))
            << face.key;
        EXPECT_EQ(transformPoint(view, face.up[0], face.up[1], face.up[2], 0),
                  (std::array<float, 4>{0, 1, 0, 0}))
            << face.key;
    }
}

TEST(MatrixBasicNodes, OrthoTakesItsBoxFromItsProperties) {
    const auto node = makeNode("matrix.ortho");
    // In slot order: left, right, bottom, top, near, far. Near and far are distances along -z, so
    // the box reaches from z = -1 to z = -5 and its opposite corners map to (-1, -1, -1) and (1,
    // 1, 1).
    const float box[] = {0, 4, -2, 2, 1, 5};
    for (std::uint32_t i = 0; i < 6; ++i)
        setFloat(*node, i, box[i]);
    const Matrix4 m = matrixOf(*node);
    EXPECT_EQ(transformPoint(m, 0, -2, -1), (std::array<float, 4>{-1, -1, -1, 1}));
    EXPECT_EQ(transformPoint(m, 4, 2, -5), (std::array<float, 4>{1, 1, 1, 1}));
    setFloat(*node, MatrixOrthoNodeSlots::farPlane, nan);
    EXPECT_EQ(matrixOf(*node), identityMatrix4);
}

TEST(MatrixBasicNodes, PerspectiveAspectComesFromThePropertyOrTheViewport) {
    // The cache is global, so it is restored on the last line. The checks in between are EXPECTs,
    // which carry on after a failure; an ASSERT would return early and leave the changed viewport
    // to later tests.
    const GlStateCache::Box saved = glStateCache.viewport;
    const auto node = makeNode("matrix.perspex");
    // The cotangent of half of 90 degrees is 1, so m[5] is 1 and m[0] is simply 1 / aspect. A 300
    // by 600 viewport has aspect 0.5 and gives 2, whatever its origin.
    setFloat(*node, MatrixPerspexNodeSlots::fovy, 90);
    const struct {
        float aspect;
        GlStateCache::Box viewport;
        float xScale; // 1 / the aspect used
    } cases[] = {
        {0, {0, 0, 1280, 720}, 720.0f / 1280},
        {0, {10, 20, 300, 600}, 2},    // the cached viewport of the call counts
        {-1, {0, 0, 400, 100}, 0.25f}, // as do negative,
        {nan, {0, 0, 400, 100}, 0.25f},
        {std::numeric_limits<float>::infinity(), {0, 0, 400, 100}, 0.25f}, // and infinite aspects
        {1, {0, 0, 1280, 720}, 1},
        {0.5f, {0, 0, 1280, 720}, 2},
    };
    for (const auto& c : cases) {
        setFloat(*node, MatrixPerspexNodeSlots::aspect, c.aspect);
        glStateCache.viewport = c.viewport;
        const Matrix4 m = matrixOf(*node);
        EXPECT_NEAR(m[0], c.xScale, 1e-6) << c.aspect << " in " << c.viewport.width;
        EXPECT_NEAR(m[5], 1, 1e-6);
    }
    setFloat(*node, MatrixPerspexNodeSlots::nearPlane, nan);
    EXPECT_EQ(matrixOf(*node), identityMatrix4);
    glStateCache.viewport = saved;
}

TEST(MatrixBasicNodes, MatrixApplicationWithoutAMatrixDrawsTheSceneAsGiven) {
    FlowTest::Log log;
    FlowTest::RecordingScene scene("scene", log);
    const auto node = makeNode("matrix.apply");
    auto& apply = dynamic_cast<SceneSource&>(*node);
    SceneState state;
    apply.drawScene(state); // nothing connected: nothing drawn
    EXPECT_TRUE(log.empty());
    connect(*node, MatrixApplyNodeSlots::scene, scene);
    // Index 12 is the x translation; the value marks the matrix so that a change by the node would
    // be noticed.
    state.modelview[12] = 5;
    apply.drawScene(state);
    EXPECT_EQ(log, (FlowTest::Log{"scene"}));
    ASSERT_EQ(scene.seen.size(), 1u);
    // The scene receives the caller's own state object, not a copy.
    EXPECT_EQ(scene.seen[0], &state);
    EXPECT_EQ(state.modelview[12], 5);
}

} // namespace

} // namespace matrix_basic_nodes_test
