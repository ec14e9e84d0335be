/*
 * Checks which sources may be attached to which sinks, and how an input manages its list of sinks.
 * The connection tests take sources from one Nodes object and pair them with sinks that makeSink
 * builds for each SinkKind, whose order also fixes the columns of the expected table. A sink holds
 * one source at a time, so tests use a fresh or detached sink wherever they expect success. The
 * input tests configure limits and a starting count, attach sources, and then check what adding,
 * removing and trimming leave behind. No texture or GL context is set up, since the answers depend
 * on types and occupancy.
 */
#include "tests/effect/core/node_test_support.h"

#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/scene_source.h"

#include <gtest/gtest.h>

namespace connection_test {

using namespace NodeTest;

namespace {

class TestMatrixSource : public NodeImpl<MatrixSource, Detail::EmptyTypes<void>,
                                         Detail::EmptyTypes<void>, Detail::EmptyTypes<void>> {
public:
    const char* label() const override { return "matrix"; }
    void transform(float matrix[16]) override { matrix[12] += 1; }
};

using ColorSink = SinkImpl<StreamType_color, ColorSource>;
using TextureSink = SinkImpl<StreamType_texture, TextureSource>;

// Every Source of the test and every sink class, with the answers of canConnect and connect on an
// empty sink.
struct Nodes {
    // Tests declare their Nodes before their sinks, so the sinks are destroyed first, while the
    // sources they point to still exist.
    DrawNode draw;
    TestColorSource color;
    TestMatrixSource matrix;
    TestTexture<Texture1dSource> texture1d;
    TestTexture<Texture2dSource> texture2d;
    TestTexture<Texture3dSource> texture3d;
    TestTexture<TextureCubeSource> textureCube;
};

// The last enumerator is the number of kinds, 7. It bounds the loops and sizes the table rows, so
// a new kind goes before it and needs a case in makeSink and a column in each row.
enum SinkKind { Draw, Color, AnyTexture, T1d, T2d, T3d, TCube, SinkKinds };

std::unique_ptr<Sink> makeSink(SinkKind kind) {
    switch (kind) {
    case Draw:
        return std::make_unique<DrawSink>();
    case Color:
        return std::make_unique<ColorSink>();
    case AnyTexture:
        return std::make_unique<TextureSink>();
    case T1d:
        return std::make_unique<Texture1dSink>();
    case T2d:
        return std::make_unique<Texture2dSink>();
    case T3d:
        return std::make_unique<Texture3dSink>();
    // This branch serves TCube and also gives every path a return value. The loops stop before
    // SinkKinds, so the count itself is not passed in.
    default:
        return std::make_unique<TextureCubeSink>();
    }
}

TEST(Connection, SourcesConnectToTheirStreamsSinksAndToDrawSinks) {
    Nodes nodes;
    struct Row {
        Node* node;
        const char* name;
        bool accepted[SinkKinds]; // Draw, Color, AnyTexture, T1d, T2d, T3d, TCube
    };
    // Every source fits a drawing sink. A texture source also fits the general texture sink and
    // the one of its own kind, so its row has three true entries.
    const Row rows[] = {
        {&nodes.draw, "draw", {true, false, false, false, false, false, false}},
        {&nodes.color, "colour", {true, true, false, false, false, false, false}},
        {&nodes.matrix, "matrix", {true, false, false, false, false, false, false}},
        {&nodes.texture1d, "1d", {true, false, true, true, false, false, false}},
        {&nodes.texture2d, "2d", {true, false, true, false, true, false, false}},
        {&nodes.texture3d, "3d", {true, false, true, false, false, true, false}},
        {&nodes.textureCube, "cube", {true, false, true, false, false, false, true}},
    };
    for (const Row& row : rows) {
        for (int kind = 0; kind < SinkKinds; ++kind) {
            // A sink made for each pair keeps an earlier connection from causing the refusal.
            auto sink = makeSink(SinkKind(kind));
            // canConnect has to be asked first: once connect succeeds the sink is occupied and
            // would refuse.
            EXPECT_EQ(row.node->canConnect(sink.get()), row.accepted[kind])
                << row.name << " into sink kind " << kind;
            // connect applies the same test: a cube source never reaches a 2D texture sink.
            EXPECT_EQ(row.node->connect(sink.get()), row.accepted[kind])
                << row.name << " into sink kind " << kind;
            // A refused connection must leave the sink empty, not merely return false.
            EXPECT_EQ(sink->source(), row.accepted[kind] ? row.node : nullptr);
        }
        EXPECT_FALSE(row.node->canConnect(nullptr));
        EXPECT_FALSE(row.node->connect(nullptr));
    }
}

TEST(Connection, TextureKindSinksRefuseOtherKindsAlsoOnDirectAttach) {
    Nodes nodes;
    Texture2dSink sink;
    // Calling attach on the sink skips the source's connect, so the sink has to check the kind
    // itself. The two refusals must also leave it empty, or the matching source after them would
    // be turned away.
    EXPECT_FALSE(sink.attach(&nodes.textureCube));
    EXPECT_FALSE(sink.attach(&nodes.color));
    EXPECT_TRUE(sink.attach(&nodes.texture2d));
    EXPECT_EQ(sink.kindSource(), &nodes.texture2d);
}

TEST(Connection, DrawSinksTakeAnyNode) {
    Nodes nodes;
    for (Node* node : std::initializer_list<Node*>{&nodes.draw, &nodes.color, &nodes.matrix,
                                                   &nodes.texture2d, &nodes.textureCube}) {
        DrawSink sink;
        EXPECT_TRUE(sink.canAttach(node));
        EXPECT_TRUE(sink.attach(node));
        EXPECT_EQ(sink.source(), node);
    }
}

TEST(Connection, AnOccupiedSinkRefusesUntilDetached) {
    Nodes nodes;
    TestColorSource other;
    for (int kind = 0; kind < SinkKinds; ++kind) {
        auto sink = makeSink(SinkKind(kind));
        // The casts give the branches of the conditional one common type, Node*. AnyTexture and
        // T2d both reach the last branch, as a 2D source fits either sink.
        Node* first = kind == Draw || kind == Color ? static_cast<Node*>(&nodes.color)
                      : kind == T1d                 ? static_cast<Node*>(&nodes.texture1d)
                      : kind == T3d                 ? static_cast<Node*>(&nodes.texture3d)
                      : kind == TCube               ? static_cast<Node*>(&nodes.textureCube)
                                                    : static_cast<Node*>(&nodes.texture2d);
        ASSERT_TRUE(sink->attach(first)) << kind;
        // Occupancy counts even against the source already attached, so attaching twice is refused
        // rather than treated as a harmless repeat.
        EXPECT_FALSE(sink->canAttach(first)) << kind;
        EXPECT_FALSE(sink->attach(first)) << kind;
        // For the Draw and Color kinds this source has a fitting type, so only occupancy can
        // explain the refusal there.
        EXPECT_FALSE(sink->attach(&other)) << kind;
        EXPECT_EQ(sink->source(), first);
        sink->detach();
        EXPECT_EQ(sink->source(), nullptr);
        EXPECT_TRUE(sink->attach(first)) << kind;
    }
}

TEST(Connection, SinksRefuseNull) {
    ColorSink color;
    Texture2dSink texture;
    EXPECT_FALSE(color.canAttach(nullptr));
    EXPECT_FALSE(color.attach(nullptr));
    EXPECT_FALSE(texture.attach(nullptr));
}

TEST(Connection, SourcesAndInputsAnswerTheirTags) {
    Nodes nodes;
    EXPECT_EQ(nodes.draw.streamType(), streamTypeOf<StreamType_draw>());
    EXPECT_EQ(nodes.color.streamType(), streamTypeOf<StreamType_color>());
    EXPECT_EQ(nodes.matrix.streamType(), streamTypeOf<StreamType_matrix>());
    EXPECT_EQ(nodes.texture1d.streamType(), Texture1dSource::staticStreamType());
    EXPECT_EQ(nodes.texture2d.streamType(), Texture2dSource::staticStreamType());
    EXPECT_EQ(nodes.texture3d.streamType(), Texture3dSource::staticStreamType());
    EXPECT_EQ(nodes.textureCube.streamType(), TextureCubeSource::staticStreamType());
    const StreamType kinds[] = {
        streamTypeOf<StreamType_texture>(), Texture1dSource::staticStreamType(),
        Texture2dSource::staticStreamType(), Texture3dSource::staticStreamType(),
        TextureCubeSource::staticStreamType()};
    // All 25 ordered pairs are compared, so each tag equals itself and no other. The general
    // texture tag differs from the four specific ones, so equality of tags alone would not let a
    // 2D source into a TextureSink.
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        for (std::size_t j = 0; j < std::size(kinds); ++j)
            EXPECT_EQ(kinds[i] == kinds[j], i == j);
    }
    // These inputs hold no sinks yet, so the stream type has to come from the sink class and not
    // from an attached source.
    EXPECT_EQ(InputImpl<Texture2dSink>().streamType(), Texture2dSource::staticStreamType());
    EXPECT_EQ(InputImpl<TextureSink>().streamType(), streamTypeOf<StreamType_texture>());
    EXPECT_EQ(InputImpl<DrawSink>().streamType(), streamTypeOf<StreamType_draw>());
    EXPECT_EQ(InputImpl<ColorSink>().streamType(), streamTypeOf<StreamType_color>());
}

// ---- Inputs ----

TEST(Inputs, StartNamedNonameWithOneToOneSinksAndNoSink) {
    InputImpl<DrawSink> input;
    EXPECT_STREQ(input.name(), "noname");
    EXPECT_EQ(input.minSinks(), 1);
    EXPECT_EQ(input.maxSinks(), 1);
    // The minimum of 1 does not create a sink. It only limits how far removing and trimming may
    // go.
    EXPECT_EQ(input.sinkCount(), 0u);
}

TEST(Inputs, AddSinkStopsAtTheMaximumUnlessItIsZero) {
    InputImpl<DrawSink> input;
    // The arguments after the name are the minimum, the maximum and the number of sinks to start
    // with.
    input.configure("in", 0, 3, 0);
    EXPECT_TRUE(input.addSink());
    EXPECT_TRUE(input.addSink());
    EXPECT_TRUE(input.addSink());
    EXPECT_FALSE(input.addSink());
    EXPECT_EQ(input.sinkCount(), 3u);
    // A maximum of zero means no limit. The three existing sinks stay, so 300 more make 303, a
    // count that would not fit in 8 bits.
    input.setMaxSinks(0);
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(input.addSink());
    EXPECT_EQ(input.sinkCount(), 303u);
}

TEST(Inputs, RemoveSinkKeepsTheMinimumAndClosesTheGap) {
    DrawNode a("a"), b("b"), c("c");
    InputImpl<DrawSink> input;
    input.configure("in", 2, 0, 3);
    input.typedSink(0).attach(&a);
    input.typedSink(1).attach(&b);
    input.typedSink(2).attach(&c);
    // With three sinks the last index is 2, so 3 is just out of range and must be refused without
    // a change.
    EXPECT_FALSE(input.removeSink(3));
    EXPECT_TRUE(input.removeSink(1));
    ASSERT_EQ(input.sinkCount(), 2u);
    EXPECT_EQ(input.sink(0)->source(), &a);
    // The third sink moved from index 2 to index 1 and kept its source.
    EXPECT_EQ(input.sink(1)->source(), &c);
    // Two sinks are left, which is the minimum, so even a valid index is refused and both
    // connections survive.
    EXPECT_FALSE(input.removeSink(0));
    EXPECT_EQ(input.connectedSinkCount(), 2u);
}

TEST(Inputs, TrimEmptySinksStopsAtTheLastConnectedSinkOrTheMinimum) {
    DrawNode source;
    struct Case {
        std::vector<bool> connected;
        std::uint8_t minimum;
        std::uint32_t left;
    };
    // The count left is the larger of the minimum and the last connected index plus one. In the
    // second case index 1 is connected, so two sinks stay, including the empty one before it:
    // trimming only takes sinks from the end.
    const Case cases[] = {
        {{true, false, false}, 1, 1},
        {{false, true, false}, 1, 2},
        {{false, false, false}, 1, 1},
        {{false, false, false}, 0, 0},
        {{false, false, false}, 2, 2},
        {{false, false, true}, 0, 3},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        InputImpl<DrawSink> input;
        input.configure("in", c.minimum, 0, std::uint32_t(c.connected.size()));
        for (std::size_t i = 0; i < c.connected.size(); ++i) {
            if (c.connected[i])
                input.typedSink(std::uint32_t(i)).attach(&source);
        }
        input.trimEmptySinks();
        EXPECT_EQ(input.sinkCount(), c.left);
    }
}

TEST(Inputs, TrimInputsTrimsEveryInput) {
    RecordNode node; // input 1: two empty drawing sinks, minimum 0
    DrawNode source;
    // This makes three sinks with only the first connected, so trimming has to drop the two behind
    // it.
    node.input(1)->addSink();
    node.input(1)->sink(0)->attach(&source);
    node.trimInputs();
    EXPECT_EQ(node.input(0)->sinkCount(), 1u);
    EXPECT_EQ(node.input(1)->sinkCount(), 1u);
}

} // namespace

} // namespace connection_test
