// The path-bending model nodes without a context: the curve path (segments, the arc-length table
// and its wrapping, tolerance factors, coincident and damaged points, orthonormal frames in every
// mode), the bones node's posing (curve bones on a circle path, the path offset, the chord frame's
// fall-back, empty prefixes, tendrils that swing and settle, a reload that forgets them), the warp
// records of a box, the nodes' shapes and requirement, and their records old and new.

#include "tests/effect/core/block_record_support.h"
#include "tests/effect/core/node_test_support.h"
#include "tests/effect/kym/kym_test_support.h"
#include "tests/effect/kym/nodes/kym_veld_fixtures.h"
#include "tests/effect/kym/nodes/kym_veld_records.h"
#include "tests/effect/kym/nodes/perturbed_props.h"
#include "tests/support/scratch_directory.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/scene/render_statics.h"
#include "effect/core/scene/scene_state.h"
#include "effect/kym/draw/warp_records.h"
#include "effect/kym/nodes/kym_veld_bones_node.h"
#include "effect/kym/nodes/kym_veld_warp_node.h"
#include "effect/kym/scene/curve_path.h"
#include "gfx/binding/reference_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kym_veld_test {

namespace {

using namespace Kyed::Effect;
using Kym::KymBone;
using Kym::KymWriter;
using KyTest::KymVeld::bone;

// The record tests below loop over both encodings, so a field that is written or read wrongly in
// just one of them still fails.
const Encoding encodings[] = {Encoding::Text, Encoding::Binary};

float distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

float dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The tolerance bounds the straight distance between the two points, not each component. A NaN in
// either point makes the distance NaN, and NaN is less than nothing, so a broken result fails here
// instead of slipping through.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what) {
    EXPECT_LT(distance(actual, expected), tolerance)
        << what << ": (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") against ("
        << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
}

// ---- The curve path. ----

class CurvePaths : public ::testing::Test {
protected:
    // The path of the scene's first curve at the tolerance factor.
    CurvePath path(const KyTest::SceneBody& body, float tolerance = 0.15f) {
        // The loaded scene and its curve stay in the fixture, and a further call replaces both.
        // The path goes back by value, so a test can hold several at once. A body without a curve
        // throws at at(0) and fails the test.
        scene_ = loader_.load(Kym::KymEncoding::Binary, body);
        curve_ = Kym::CurveInstance(scene_, scene_->curves.at(0).get());
        curve_.evaluate(0, 0.0);
        CurvePath made;
        made.rebuild(curve_, tolerance);
        return made;
    }

    // The list holds x, y, z and weight for each point, so 16 floats declare 4 points; a length
    // that is no multiple of four would write more floats than the count announces. The list is
    // captured by value because callers pass temporaries that are gone before the body runs.
    static KyTest::SceneBody points(const std::vector<float>& values) {
        return [values](KymWriter& w) {
            w.beginObject("curve", "Path").word("points").u32(std::uint32_t(values.size() / 4));
            w.floats(values.data(), values.size()).end();
        };
    }

    KyTest::KymLoader loader_;
    Kym::ScenePtr scene_;
    Kym::CurveInstance curve_;
};

// A square of side 4 in the plane z = 0. The third corner has weight 2 while the others have 1, so
// a test can tell whether weights reach the right places.
const std::vector<float> square = {0, 0, 0, 1, 4, 0, 0, 1, 4, 4, 0, 2, 0, 4, 0, 1};

TEST_F(CurvePaths, FourPointsMakeFourClosedSegmentsInOrder) {
    const CurvePath made = path(points(square));
    ASSERT_EQ(made.segments().size(), 4u);
    // Segment i takes point i and the three after it, wrapping at the end: segment 3 uses points
    // 3, 0, 1, 2. That wrapping is what closes the path.
    const int order[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Each control point fills one column of four floats. The positions are compared
            // exactly and without their weight: the third corner must appear as (4, 4), not as (8,
            // 8).
            const float* column = made.segments()[i].transform + 4 * j;
            const int p = order[i][j];
            EXPECT_EQ(column[0], square[4 * p]) << i << " " << j;
            EXPECT_EQ(column[1], square[4 * p + 1]) << i << " " << j;
            // The constant row holds the weights times (1/6, 2/3, 1/6, 0).
            const float basis[4] = {1.0f / 6, 2.0f / 3, 1.0f / 6, 0};
            // Floats 12 to 15 are the constant row. In segment 1 the corner of weight 2 is in
            // column 1, so the expected value is 2/3 * 2 = 4/3; in segment 0 it is in column 2 and
            // gives 1/6 * 2 = 1/3.
            EXPECT_FLOAT_EQ(made.segments()[i].coefficients[12 + j], basis[j] * square[4 * p + 3]);
        }
    }
    EXPECT_GT(made.length(), 0.0f);
    EXPECT_FLOAT_EQ(made.samples().back().length, made.length());
    // Neighbouring samples must strictly advance, first by segment and then by t within it. Two
    // samples at the same segment and t would be a duplicate, while t may drop back when the
    // segment number rises.
    for (std::size_t i = 1; i < made.samples().size(); ++i) {
        const auto& a = made.samples()[i - 1];
        const auto& b = made.samples()[i];
        EXPECT_TRUE(a.segment < b.segment || (a.segment == b.segment && a.t < b.t)) << i;
    }
    // The end of each segment is the start of the next.
    expectNear(made.pointAt(0), made.pointAt(made.length()), 1e-4f, "closed");
}

TEST_F(CurvePaths, DistancesWrapRoundTheClosedPath) {
    const CurvePath made = path(points(square));
    const float length = made.length();
    // A distance beyond the end loses whole rounds and a negative one counts back from the end.
    // The check after three rounds is ten times looser, since the rounding error of a float grows
    // with the size of the distance.
    expectNear(made.pointAt(length + 1), made.pointAt(1), 1e-4f, "length + 1");
    expectNear(made.pointAt(-1), made.pointAt(length - 1), 1e-4f, "-1");
    expectNear(made.pointAt(3 * length + 2.5f), made.pointAt(2.5f), 1e-3f, "three rounds");
}

TEST_F(CurvePaths, ToleranceFactorsZeroAndNegativeCountAsOneAndTheirSize) {
    // Factor 0 stands for 1, and a negative factor for its absolute value, as -0.3 for 0.3. Sample
    // counts and lengths are compared exactly, because both paths should be built from the very
    // same factor.
    const struct {
        float factor, same;
    } cases[] = {{0, 1}, {-0.3f, 0.3f}};
    for (const auto& c : cases) {
        const CurvePath a = path(points(square), c.factor);
        const CurvePath b = path(points(square), c.same);
        EXPECT_EQ(a.samples().size(), b.samples().size()) << c.factor;
        EXPECT_EQ(a.length(), b.length()) << c.factor;
    }
    // The smaller the factor, the finer the table: 0.01 has to give more samples than 1.
    EXPECT_GT(path(points(square), 0.01f).samples().size(),
              path(points(square), 1).samples().size());
}

TEST_F(CurvePaths, CoincidentPointsGiveTwoSamplesASegment) {
    // Five points on one spot still give five segments, as the path is closed. None of them needs
    // splitting, so each keeps just its start and end: sample 7, for instance, is segment 3 at t =
    // 1.
    const CurvePath made = path(points({1, 2, 3, 1, 1, 2, 3, 1, 1, 2, 3, 1, 1, 2, 3, 1, 1, 2, 3, 1}));
    ASSERT_EQ(made.segments().size(), 5u);
    ASSERT_EQ(made.samples().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(made.samples()[i].segment, i / 2);
        EXPECT_EQ(made.samples()[i].t, i % 2 == 0 ? 0.0f : 1.0f);
    }
    EXPECT_EQ(made.length(), 0.0f);
}

TEST_F(CurvePaths, FewerThanFourPointsOrNoCurveKeepThePath) {
    // The good path is built first so that there is something to keep. A rebuild from three
    // points, or from an instance without a curve, must leave it alone instead of clearing it,
    // which the unchanged length shows.
    CurvePath made = path(points(square));
    const float length = made.length();
    const Kym::ScenePtr three = loader_.load(Kym::KymEncoding::Binary,
                                             points({0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1}));
    made.rebuild(Kym::CurveInstance(three, three->curves[0].get()), 1);
    EXPECT_EQ(made.length(), length);
    made.rebuild(Kym::CurveInstance(), 1);
    EXPECT_EQ(made.length(), length);
}

TEST_F(CurvePaths, FramesAreOrthonormalInEveryMode) {
    const CurvePath made = path([](KymWriter& w) { KyTest::KymVeld::circlePath(w, 5, 7); });
    // The circle lies in the xy plane. This up leans away from the z axis, so it is not already
    // perpendicular to the tangents and the frame has to straighten it.
    const Vector3 up = unitUp(0.2f, 0.1f, 1);
    for (PathFrameMode mode : {PathFrameMode::frenet, PathFrameMode::upVector,
                               PathFrameMode::chord}) {
        // The step is a thirteenth of the length, so the tangent points in many directions over
        // the loop and no mode passes just because the path happens to run along an axis.
        for (float s = 0; s < made.length(); s += made.length() / 13) {
            SCOPED_TRACE("mode " + std::to_string(int(mode)) + " at " + std::to_string(s));
            const PathFrame f = made.frame(mode, s, s + 0.5f, 2, up);
            const Vector3* axes[3] = {&f.x, &f.y, &f.z};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(dot(*axes[i], *axes[j]), i == j ? 1.0f : 0.0f, 1e-3f) << i << j;
            }
            // Right-handed, the point at z = 2 lands on the path.
            const Vector3 x = f.x, y = f.y;
            // The cross product of x and y must agree with z. The dot products above would accept
            // a mirrored frame too, for which this value would be near -1.
            const Vector3 xy = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                                x[0] * y[1] - x[1] * y[0]};
            EXPECT_GT(dot(xy, f.z), 0.999f);
            expectNear(f.apply({0, 0, 2}), mode == PathFrameMode::chord ? made.pointAt(s)
                                                                        : made.pointAt(s),
                       1e-4f, "on the path");
        }
    }
}

TEST_F(CurvePaths, DegenerateFramesFallBackWithoutNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CurvePath circle = path([](KymWriter& w) { KyTest::KymVeld::circlePath(w, 5, 8); });
    // Up of zero length, up along the tangent, up not finite.
    const Vector3 ups[] = {{0, 0, 0}, circle.tangentAt(0).tangent, {nan, 0, 0}};
    // None of these ups can fix a side direction: a zero vector has no direction, one along the
    // tangent gives a zero cross product, and NaN would spread into every axis it touches. The
    // upVector and chord modes must notice all three.
    for (const Vector3& up : ups) {
        for (PathFrameMode mode : {PathFrameMode::upVector, PathFrameMode::chord}) {
            const PathFrame f = circle.frame(mode, 0, 0, 0, up);
            EXPECT_TRUE(allFinite(f.matrix())) << int(mode);
            const PathFrame frenet = circle.frame(PathFrameMode::frenet, 0, 0, 0, up);
            // Exact equality is meant: the fall-back is the Frenet frame itself, not merely a
            // finite frame close to it.
            EXPECT_EQ(f.matrix(), frenet.matrix()) << "falls back to the Frenet frame";
        }
    }
    // A straight path has no principal normal: the axes about the point.
    const CurvePath straight = path(points({0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1}));
    // With all control points on one line the second derivative is parallel to the first, so their
    // cross product is zero and normalising it would divide by zero. The test asks just for finite
    // numbers here.
    const PathFrame f = straight.frame(PathFrameMode::frenet, 0.5f, 0, 0, {0, 0, 1});
    EXPECT_TRUE(allFinite(f.matrix()));
}

TEST_F(CurvePaths, DamagedPointsEndWithABoundedTable) {
    const float huge = 1e6f;
    // In the first case every weight is 0, so the weighted sum that a rational curve divides by is
    // 0 everywhere. The second mixes coordinates of a million with a step of a millionth, which
    // drives the subdivision as far as it may go.
    const std::vector<std::vector<float>> cases = {
        {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0},          // weights summing to 0
        {0, 0, 0, 1, huge, 0, 0, 1, 0, huge, 0, 1, 1e-6f, 0, 0, 1}, // a tiny chord
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CurvePath made = path(points(cases[i]));
        if (i == 1) {
            // The second case has to reach the cap; otherwise the upper bound below would hold
            // without ever being put to use.
            EXPECT_GE(made.samples().size(), CurvePath::Table::maxSamples) << "the cap was met";
        }
        // The table may run somewhat past maxSamples, by at most maxDepth + 2 samples for each of
        // the four segments. The bound allows that overshoot but no unlimited growth.
        EXPECT_LE(made.samples().size(),
                  CurvePath::Table::maxSamples + 4 * (CurvePath::Table::maxDepth + 2))
            << i;
        // A frame is asked for only where the length is usable. A NaN length fails the first
        // comparison and an infinite one the second, so those results are accepted as long as the
        // table stayed bounded.
        if (made.length() > 0 && std::isfinite(made.length())) {
            EXPECT_TRUE(allFinite(made.frame(PathFrameMode::frenet, 1, 0, 0, {0, 0, 1}).matrix()))
                << i;
        }
    }
}

// ---- Nodes over files. ----

NodeRegistry& registry() {
    // One registry serves all the tests of this program. The keys are empty on the first call
    // alone, so later calls do not register the two nodes a second time.
    static NodeRegistry made;
    if (made.keys().empty()) {
        registerKymVeldBonesNode(made);
        registerKymVeldWarpNode(made);
    }
    return made;
}

std::unique_ptr<Node> make(const std::string& key) {
    // Creating a node checks the driver's features, so the posed driver has to exist while
    // create() runs. It ends with this function, while the node lives on.
    const Ky::ReferenceDriverPose pose;
    return registry().create(key);
}

TEST(KymVeldNodes, KeysLabelsShapesAndRequirement) {
    EXPECT_EQ(registry().keys(), (std::vector<std::string>{"kym.veld.bones", "kym.veld.warp"}));
    EXPECT_TRUE(registry().categories().empty()) << "listed under the unnamed category";
    const struct {
        const char* key;
        std::uint16_t version;
        std::uint32_t statics, dynamics;
    } shapes[] = {{"kym.veld.bones", 5, 18, 7}, {"kym.veld.warp", 4, 14, 6}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.key);
        const auto node = make(shape.key);
        EXPECT_STREQ(node->label(), shape.key);
        EXPECT_STREQ(node->typeKey(), shape.key);
        EXPECT_EQ(node->formatVersion(), shape.version);
        ASSERT_EQ(node->inputCount(), 2u);
        // A limit of 1 lets one sink connect to the first input. On the second input 0 means no
        // limit, not that nothing may connect.
        EXPECT_EQ(node->input(0)->maxSinks(), 1);
        EXPECT_EQ(node->input(1)->maxSinks(), 0) << "any number of scene shaders";
        ASSERT_EQ(node->staticPropCount(), shape.statics);
        ASSERT_EQ(node->dynamicPropCount(), shape.dynamics);
        for (std::uint32_t i = 0; i < shape.statics; ++i)
            EXPECT_STREQ(node->staticProp(i)->name(), "") << i;

        Ky::GlFeatures gl20 = Ky::GlFeatures::fromStrings(Ky::referenceDriverStrings());
        // The reference driver is lowered to OpenGL 2.0, just under the 2.1 that both nodes
        // require, so creation must throw. The override ends with each round of the loop, and the
        // next key is made under the normal driver again.
        gl20.version = {2, 0, 0};
        const Ky::GlFeatureOverride pose(gl20);
        try {
            registry().create(shape.key);
            ADD_FAILURE() << "made without OpenGL 2.1";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
}

using KyTest::perturbAll;

TEST(KymVeldNodes, EachLoadsWhatItSaved) {
    for (Encoding encoding : encodings) {
        for (const char* key : {"kym.veld.bones", "kym.veld.warp"}) {
            SCOPED_TRACE(std::string(key) + " " + encodingName(encoding));
            const auto saved = make(key);
            // With every property away from its default, a value that is lost in loading falls
            // back to the default and changes the second record.
            perturbAll(*saved);
            const std::string record = NodeTest::nodeRecord(*saved, encoding);
            const auto loaded = make(key);
            NodeTest::readNodeRecord(*loaded, record, encoding, 1);
            // The loaded node is compared by saving it again: equal records mean that each stored
            // value came back, without a comparison for each kind of property.
            EXPECT_EQ(NodeTest::nodeRecord(*loaded, encoding), record);
        }
    }
}

TEST(KymVeldNodes, OlderLayoutsLoadTheirFieldsAndKeepTheRest) {
    using KymVeldRecords::Field;
    for (Encoding encoding : encodings) {
        for (const char* key : {"kym.veld.bones", "kym.veld.warp"}) {
            const auto probe = make(key);
            // Every layout before the current one is tried: versions 0 to 4 for the bones node and
            // 0 to 3 for the warp node.
            for (std::uint16_t version = 0; version < probe->formatVersion(); ++version) {
                SCOPED_TRACE(std::string(key) + " version " + std::to_string(version) + " " +
                             encodingName(encoding));
                const auto source = make(key);
                perturbAll(*source);
                const auto fresh = make(key);
                const auto loaded = make(key);
                // A marker, 9, follows the old record in the same stream. If the node read one
                // field too many or too few, the next read would not find the 9 there.
                const std::string record = recordFrom(encoding, [&](Kyed::DemoWriter& writer) {
                    KymVeldRecords::writeLegacy(writer, *source, version);
                    writer.write(std::int32_t(9));
                });
                withReader(record, encoding, [&](Kyed::DemoReader& reader) {
                    loaded->readHeader(reader);
                    std::int32_t next = 0;
                    reader.read(next);
                    EXPECT_EQ(next, 9) << "the record took no more than its own";
                });
                const std::vector<Field> fields = KymVeldRecords::layout(*probe, version);
                // Tells whether this version's layout holds the property of the given kind in the
                // given slot. Kind and slot are both needed, as static and dynamic properties each
                // count their slots from 0.
                auto stored = [&](Field::Kind kind, std::uint32_t slot) {
                    for (const Field& field : fields) {
                        if (field.kind == kind && field.slot == slot)
                            return true;
                    }
                    return false;
                };
                for (std::uint32_t i = 0; i < loaded->staticPropCount(); ++i) {
                    // A property in the old layout must have the changed value of the source; one
                    // that the layout lacks must still have the default of a fresh node. The
                    // dynamic properties follow the same rule below.
                    Node& expected = stored(Field::staticProp, i) ? *source : *fresh;
                    EXPECT_EQ(NodeTest::propertyText(*loaded->staticProp(i)),
                              NodeTest::propertyText(*expected.staticProp(i)))
                        << "static " << i;
                }
                for (std::uint32_t i = 0; i < loaded->dynamicPropCount(); ++i) {
                    Node& expected = stored(Field::dynamicProp, i) ? *source : *fresh;
                    EXPECT_EQ(NodeTest::propertyText(*loaded->dynamicProp(i)),
                              NodeTest::propertyText(*expected.dynamicProp(i)))
                        << "dynamic " << i;
                }
            }
        }
    }
}

// The bones node over files written to a scratch folder, posed by hand at wall-clock instants.
class BonesPosing : public ::testing::Test {
protected:
    using Slots = KymVeldBonesNodeSlots;

    std::string write(const std::string& name, const KyTest::SceneBody& body) {
        // Each write gets a second one later than the last, starting at 3001, so a file that is
        // written again under the same name does not carry the number of its earlier content.
        folder_.write(name, KyTest::kymFile(Kym::KymEncoding::Text, body), ++second_);
        return folder_.file(name);
    }

    // A node over the mesh file and, when given, the curve file.
    std::unique_ptr<KymVeldBonesNode> node(const std::string& meshFile,
                                           const std::string& curveFile = "") {
        // The paths are set before init(), and the tests read the path and the instances straight
        // after this returns. Without a curve file the curve path is left empty.
        auto made = std::make_unique<KymVeldBonesNode>();
        made->meshFile().setPath(meshFile);
        made->curveFile().setPath(curveFile);
        made->init();
        return made;
    }

    // Poses at the wall-clock instant (milliseconds).
    static void poseAt(KymVeldBonesNode& bones, std::uint64_t wallClock) {
        // The frame's clock must be set before the pose, since the swing depends on the time
        // between two poses. Posing twice at the same instant lets no time pass.
        Kyed::RenderStatics::beginFrame(0, wallClock);
        bones.updatePose();
    }

    // The head of the bone in the slot: the translation of its skin matrix (bindings are the
    // identity here).
    static Vector3 head(const KymVeldBonesNode& bones, std::size_t slot) {
        // A skin matrix takes 12 floats: three axes of three floats, then the translation at 9 to
        // 11. For slot 2 the head is at floats 33 to 35; at() throws if the slot has no matrix.
        const std::vector<float>& skin = bones.instances().at(0)->skinMatrices();
        return {skin.at(12 * slot + 9), skin.at(12 * slot + 10), skin.at(12 * slot + 11)};
    }
    static Vector3 axisY(const KymVeldBonesNode& bones, std::size_t slot) {
        // The Y axis is the second group of three, so slot 1 has it at floats 15 to 17.
        const std::vector<float>& skin = bones.instances().at(0)->skinMatrices();
        return {skin.at(12 * slot + 3), skin.at(12 * slot + 4), skin.at(12 * slot + 5)};
    }

    std::string circle(float radius) {
        return write("circle.kym",
                     [radius](KymWriter& w) { KyTest::KymVeld::circlePath(w, radius); });
    }

    const Ky::ReferenceDriverPose pose_;
    ScratchDirectory folder_;
    long second_ = 3000;
};

TEST_F(BonesPosing, CurveBonesAlongZLandOnTheCirclePath) {
    const float radius = 6;
    const std::string mesh = write("chain.kym", [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        // The chain is built from its tip, as each bone takes its finished child. The root sits at
        // 0 and every other bone 1.5 above its parent, so the heads start at z = 0, 1.5, 3, 4.5
        // and 6.
        KymBone chain = bone("curve4", 4, 1.5f);
        for (int i = 3; i >= 0; --i)
            chain = bone("curve" + std::to_string(i), i, i == 0 ? 0.0f : 1.5f, {chain});
        KyTest::KymVeld::skinnedMesh(w, "Snake", {chain}, 5);
    });
    const auto bones = node(mesh, circle(radius));
    ASSERT_GT(bones->path().length(), 0.0f);
    const float length = bones->path().length();
    // For radius 6 the circumference is about 37.7. The curve only approximates a circle, so 2% of
    // the length, about 0.75, is allowed.
    EXPECT_NEAR(length, 2 * KyTest::KymVeld::pi * radius, 0.02f * length);
    for (float offset : {0.0f, 0.3f}) {
        // The offset is a fraction of the whole length: 0.3 moves each bone on by about 11.3
        // units, so bone 2, at z = 3, lands near distance 14.3.
        bones->number<Slots::offset>().setValue(offset);
        poseAt(*bones, 1000);
        for (std::size_t slot = 0; slot < 5; ++slot) {
            const Vector3 at = head(*bones, slot);
            expectNear(at, bones->path().pointAt(1.5f * float(slot) + offset * length),
                       1e-3f * radius, "bone " + std::to_string(slot));
            // This check does not go through pointAt(), so an error shared by the path and the
            // node would still show as a wrong radius.
            EXPECT_NEAR(std::hypot(at[0], at[1]), radius, 0.01f * radius);
        }
    }
    bones->number<Slots::offset>().setValue(0);
    poseAt(*bones, 1000);
    std::vector<Vector3> atZero;
    for (std::size_t slot = 0; slot < 5; ++slot)
        atZero.push_back(head(*bones, slot));
    bones->number<Slots::offset>().setValue(1);
    poseAt(*bones, 1000);
    for (std::size_t slot = 0; slot < 5; ++slot)
        expectNear(head(*bones, slot), atZero[slot], 1e-3f * radius, "offset 1 as 0");
}

TEST_F(BonesPosing, EmptyPrefixesAndTheChordsFallBack) {
    const std::string mesh = write("fork.kym", [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        // A curve bone with two curve children, and a bone of neither prefix.
        KymBone fork = bone("curveA", 0, 2, {bone("curveB", 1, 1), bone("curveC", 2, 1)});
        KyTest::KymVeld::skinnedMesh(w, "Fork", {fork, bone("plain", 3, 4)}, 4);
    });
    const auto bones = node(mesh, circle(5));
    const float length = bones->path().length();
    poseAt(*bones, 1000);
    // Taken before the mode is set to 1, this is the axis the node's default mode gives. With two
    // curve children there is no single chord to follow, so mode 1 must give the same axis.
    const Vector3 chordFork = axisY(*bones, 0);
    bones->frameMode().setValue(1);
    poseAt(*bones, 1000);
    expectNear(axisY(*bones, 0), chordFork, 1e-6f, "two matching children: the up-vector frame");
    expectNear(head(*bones, 3), {0, 0, 4}, 1e-6f, "neither prefix: as animated");

    // An empty prefix matches every name, so the bone called plain now bends too and lands at
    // distance 4, its height.
    bones->curvePrefix().setValue("");
    poseAt(*bones, 1000);
    expectNear(head(*bones, 3), bones->path().pointAt(4), 1e-3f, "an empty curve prefix");
    (void)length;

    // The curve prefix is still empty here, so every bone matches both prefixes. The heads return
    // to their unbent places, which shows that the tendril prefix wins.
    bones->tendrilPrefix().setValue("");
    poseAt(*bones, 1000);
    expectNear(head(*bones, 0), {0, 0, 2}, 1e-6f, "an empty tendril prefix: nothing bends");
    expectNear(head(*bones, 3), {0, 0, 4}, 1e-6f, "every root a tendril");
    EXPECT_EQ(bones->tendrils().size(), 4u);
}

// A root that moves along x with the animation (100 frames, 100 units) and a tendril above it.
KyTest::SceneBody swayingTendril() {
    return [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        KymBone root = bone("root", 0, 0, {bone("tendril", 1, 1)});
        // One linear key pair moves the root one unit for each frame, so any advance in time
        // carries the tendril's parent towards +x.
        root.curves = {{"linear", "const", "LocX", {{0, 0}, {100, 100}}}};
        KyTest::KymVeld::skinnedMesh(w, "Weed", {root}, 2);
        w.word("anim_bounds").u32(0).u32(100);
    };
}

TEST_F(BonesPosing, TendrilsSwingBehindTheirParentAndSettleWhenItStops) {
    const auto bones = node(write("weed.kym", swayingTendril()));
    bones->tendrilSwing().setValue(2);
    poseAt(*bones, 1000);
    ASSERT_EQ(bones->tendrils().size(), 1u);
    // This refers to the entry inside the node, so later poses show through it. The reload further
    // down drops the entry, which is why the state is fetched anew there.
    const auto& state = bones->tendrils().begin()->second;
    EXPECT_EQ(state.direction, (Kym::Vector4{0, 1, 0, 0})) << "the first pose never swings";
    expectNear(axisY(*bones, 1), {0, 1, 0}, 1e-6f, "at rest");

    // The root moves by +x: the tendril leans back towards -x.
    bones->number<Slots::time>().setValue(0.05f);
    poseAt(*bones, 1100);
    const Vector3 leaning = axisY(*bones, 1);
    EXPECT_LT(leaning[0], -0.05f);
    EXPECT_NEAR(dot(leaning, leaning), 1, 1e-3f);
    // The angle from the rest direction comes from the Y component of a unit axis. Rounding can
    // lift that slightly above 1, where acos gives NaN, hence the min.
    float angle = std::acos(std::min(1.0f, leaning[1]));

    // The root stops: each pose turns back by rate x dt x sin(angle) until it is within a step.
    for (int i = 0; i < 5; ++i) {
        // The instants run 2100, 3100 and on to 6100, a second after one another, while the time
        // property stays put and so does the root.
        poseAt(*bones, 2100 + 1000 * std::uint64_t(i));
        const float now = std::acos(std::min(1.0f, axisY(*bones, 1)[1]));
        EXPECT_LT(now, angle) << i;
        // A second at swing 2 works out as a factor of 0.2: from 0.5 radians the tendril turns
        // back by 0.2 * sin(0.5), about 0.096, with a margin of 0.01.
        EXPECT_NEAR(angle - now, 0.2f * std::sin(angle), 0.02f * angle) << i;
        angle = now;
    }
    // Nearly 94 seconds have passed since the last pose, so the step exceeds the angle that is
    // left. It must stop exactly at rest and not swing through to the other side.
    poseAt(*bones, 100000); // a long interval: dt is not clamped
    expectNear(axisY(*bones, 1), {0, 1, 0}, 1e-6f, "back at rest");
    EXPECT_EQ(state.direction, (Kym::Vector4{0, 1, 0, 0}));

    // The root moves again so that there is a swing to forget; without it the check after the
    // reload would pass on a tendril that was already at rest.
    bones->number<Slots::time>().setValue(0.5f);
    poseAt(*bones, 101000);
    ASSERT_NE(bones->tendrils().begin()->second.direction, (Kym::Vector4{0, 1, 0, 0}));
    bones->staticPropChanged(&bones->meshFile());
    ASSERT_EQ(bones->tendrils().size(), 1u) << "posed again after the reload";
    const auto& fresh = bones->tendrils().begin()->second;
    EXPECT_EQ(fresh.direction, (Kym::Vector4{0, 1, 0, 0})) << "a mesh reload forgets the swing";
    EXPECT_EQ(fresh.delta, (Vector3{0, 0, 0}));
}

TEST_F(BonesPosing, AToleranceChangeRebuildsThePathWithoutReadingTheFile) {
    const std::string curveFile = circle(5);
    const auto bones = node(write("weed.kym", swayingTendril()), curveFile);
    const std::size_t samples = bones->path().samples().size();
    // The file on disk is spoiled on purpose. If the tolerance change read it again, the curve
    // would lose its record and the check below would fail.
    folder_.write("circle.kym", "damaged", ++second_);
    bones->tolerance().setValue(0.01f);
    bones->staticPropChanged(&bones->tolerance());
    EXPECT_NE(bones->curve().record(), nullptr) << "the file was not read again";
    EXPECT_GT(bones->path().samples().size(), samples);
}

// ---- Warp records. ----

TEST(WarpRecords, VerticesLandOnThePathAtTheirDistance) {
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene = loader.load(Kym::KymEncoding::Binary, [](KymWriter& w) {
        KyTest::KymVeld::circlePath(w, 4);
        KyTest::KymVeld::redMaterial(w);
        w.beginObject("mesh", "Dots").words("materials", {"red"});
        // Each vertex has six floats, a position and a normal. The first two differ by 1 in x
        // alone, at the same z of 5, which separates the place along the path from the shift
        // sideways.
        w.vertices(6, {0, 0, 5, 0, 0, 1, 1, 0, 5, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        w.faces({{1, 0, {}}}, {{0, 1, 2}}).end();
    });
    Kym::CurveInstance curve(scene, scene->curves[0].get());
    CurvePath path;
    path.rebuild(curve, 0.15f);
    const Kym::Mesh& mesh = *scene->meshes[0];
    for (const float offset : {0.0f, 1.0f}) {
        for (PathFrameMode mode : {PathFrameMode::frenet, PathFrameMode::upVector}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " mode " +
                         std::to_string(int(mode)));
            WarpSettings settings;
            settings.mode = mode;
            // The offsets are no round and one full round, so both must give the same places. That
            // is why the expected values below leave the distance out.
            settings.distance = offset * path.length();
            // The caller supplies the buffer: one record for each of the three vertices.
            std::vector<float> records(3 * warpRecordFloats);
            writeWarpRecords(mesh, {}, path, settings, records.data());
            // Reads a vertex's record back as a frame, three axes and then the origin in 12
            // floats, and applies it to the position as a shader would.
            auto place = [&](std::size_t v, const Vector3& p) {
                const float* r = records.data() + v * warpRecordFloats;
                return PathFrame{{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]},
                                 {r[9], r[10], r[11]}}
                    .apply(p);
            };
            const Vector3 on = place(0, {0, 0, 5});
            expectNear(on, path.pointAt(5), 1e-3f, "(0, 0, 5)");
            // The x coordinate goes sideways along the frame's x axis. The second vertex must
            // therefore lie one unit along it from the first, in either mode.
            const PathFrame f = path.frame(mode, 5, 0, 5, {0, 0, 1});
            expectNear(place(1, {1, 0, 5}), {on[0] + f.x[0], on[1] + f.x[1], on[2] + f.x[2]},
                       1e-3f, "(1, 0, 5)");
        }
    }
    // A model matrix moves the vertex first: z 5 + 2.
    WarpSettings moved;
    // The distance along the path comes from the moved position, so the vertex lands at 7,
    // although the point passed to the record is still the unmoved (0, 0, 5).
    moved.model = translationMatrix(0, 0, 2);
    std::vector<float> records(3 * warpRecordFloats);
    writeWarpRecords(mesh, {}, path, moved, records.data());
    const float* r = records.data();
    const PathFrame f{{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]},
                      {r[9], r[10], r[11]}};
    expectNear(f.apply({0, 0, 5}), path.pointAt(7), 1e-3f, "moved by the model matrix");
}

TEST(WarpRecords, SkinnedPositionsIgnoreBonesWithoutAMatrix) {
    const float vertex[11] = {1, 2, 3, 0, 0, 1, 0, 0.5f, 0.25f, 0.25f, 0};
    std::uint8_t bytes[4] = {0, 1, 7, 0};
    std::memcpy(const_cast<float*>(vertex) + 6, bytes, 4);
    Kym::Mesh mesh;
    // The 11 floats are position, normal, one float holding four bone bytes, and four weights.
    mesh.stride = 11;
    mesh.boneCount = 2;
    SkinSlots slots(mesh);
    ASSERT_TRUE(slots.skinned);
    // Bone 0 the identity, bone 1 a move by (10, 0, 0); byte 7 has no matrix.
    const std::vector<float> skin = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0,  0, 0,
                                     1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    // The weights 0.5 and 0.25 count and the 0.25 of bone 7 drops out, without scaling the rest up
    // to 1. So x is 0.5 * 1 + 0.25 * 11 = 3.25, and y and z shrink to 0.75 of their size.
    expectNear(skinnedPosition(vertex, slots, skin), {0.75f * 1 + 2.5f, 0.75f * 2, 0.75f * 3},
               1e-6f, "two of three influences");
}

TEST(WarpRecords, TheWarpsBankProgramsLeaveTheAmbientLayerOff) {
    KyTest::KymLoader loader;
    const Kym::ScenePtr scene = loader.load(Kym::KymEncoding::Binary, [](KymWriter& w) {
        KyTest::KymVeld::redMaterial(w);
        w.beginObject("mesh", "Lit").words("materials", {"red"});
        w.words("uv_layers", {"diffuse", "ambient"});
        // Ten floats make a vertex: position, normal and two pairs of texture coordinates. Thirty
        // zeros give the three vertices that the face needs.
        w.vertices(10, std::vector<float>(30, 0));
        w.faces({{1, 0, {"a.png", "b.png"}}}, {{0, 1, 2}}).end();
    });
    const Ky::ReferenceDriverPose pose;
    KymVeldWarpNode warp;
    const Kym::Mesh& mesh = *scene->meshes[0];
    ASSERT_EQ(mesh.uvLayers.size(), 2u);
    // The mesh must really have an ambient layer; otherwise the missing flag below would prove
    // nothing about the node's switches.
    EXPECT_EQ(mesh.uvLayers[1].kind, Kym::LayerKind::ambient);
    const SceneState state;
    ShaderBank::Options options(ShaderBank::Gouraud, 0);
    // The layer kinds of the warp node decide which of the mesh's layers become shader options:
    // the diffuse one turns texturing on, while the ambient one is passed over.
    Kym::applyTextureLayers(options, mesh, mesh.ranges[0], state, warp.switches().layerKinds);
    EXPECT_TRUE(options.hasFlag(ShaderBank::Options::Texture));
    EXPECT_FALSE(options.hasFlag(ShaderBank::Options::AmbientMap));
    EXPECT_TRUE(warp.switches().perVertexMatrix);
}

} // namespace

} // namespace kym_veld_test
