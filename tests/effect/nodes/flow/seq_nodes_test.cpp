// The sequence nodes: registration, the walk over the sinks of their input in sink order for each
// stream type, matrix order, the pixel chain and what is not passed on.

#include "flow_node_shape.h"
#include "stream_drives.h"

#include "effect/core/graph/input.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/streams/sink.h"
#include "effect/nodes/flow/seq_nodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace seq_nodes_test {

using namespace FlowTest;

namespace {

// There is one sequence node for each of these stream types, so a stream is enough to find its
// kind. The walk test below relies on this when it pairs a drive with a node.
const std::vector<FlowKind> seqKinds = {
    {"draw-seq", "draw-seq", typeid(DrawSeqNode), streamTypeOf<StreamType_draw>()},
    {"sg-seq", "sg-seq", typeid(SgSeqNode), streamTypeOf<StreamType_scene>()},
    {"matrix-op-seq", "matrix-op-seq", typeid(MatrixSeqNode), streamTypeOf<StreamType_matrix>()},
    {"seq.pixel", "seq.pixel", typeid(PixelSeqNode), streamTypeOf<StreamType_pixel>()},
    {"seq.pixelscene", "seq.pixelscene", typeid(PixelSceneSeqNode),
     streamTypeOf<StreamType_pixel_scene>()},
};

// Each test gets a fresh registry holding the sequence nodes alone, so nothing registered
// elsewhere affects it.
std::unique_ptr<NodeRegistry> seqRegistry() {
    auto registry = std::make_unique<NodeRegistry>();
    registerSeqNodes(*registry);
    return registry;
}

// Adds a sink to the sequence input and connects the source; a null source leaves the sink empty.
// The call inside needs its FlowTest qualifier because this function hides the one with three
// arguments.
void appendSink(Node& seq, Node* source) {
    FlowTest::appendSink(seq, SeqNodeSlots::sequence, source);
}

TEST(SeqNodes, RegisterFiveUnlistedKeysWithAnOpenUnnamedInput) {
    expectRegisteredKinds(registerSeqNodes, seqKinds, {"seq", 0, 0, 0, 0});
}

// Sinks of the input: a source id, or "" for an empty sink. A repeated id is the same node in
// two sinks.
struct SinkLayout {
    // The ids in sink order, and below them the ids expected to be evaluated, in that order.
    std::vector<std::string> sinks;
    Log expected;
};

// Empty sinks are skipped wherever they stand: five sinks holding only "a" and "b" give two
// evaluations. A node connected twice is evaluated twice, at each of its places, and not once per
// node.
const SinkLayout sinkLayouts[] = {
    {{}, {}},
    {{"", ""}, {}},
    {{"a"}, {"a"}},
    {{"b", "a"}, {"b", "a"}},
    {{"", "a", "", "b", ""}, {"a", "b"}},
    {{"a", "b", "a"}, {"a", "b", "a"}},
};

TEST(SeqNodes, EvaluateConnectedSourcesInSinkOrderSkippingEmptySinks) {
    const auto registry = seqRegistry();
    for (const StreamDrive& drive : streamDrives()) {
        const FlowKind* kind = kindOf(seqKinds, drive.stream);
        if (kind == nullptr || std::string(drive.name) == "matrixHook")
            continue; // no sequence of the stream; the hook is not passed on (below)
        for (const SinkLayout& layout : sinkLayouts) {
            SCOPED_TRACE(std::string(drive.name) + " with " + std::to_string(layout.sinks.size()) +
                         " sinks");
            // Declared before the sources that write to it, so that it is destroyed after them.
            Log log;
            std::vector<std::unique_ptr<Node>> sources;
            std::vector<std::string> ids;
            const auto seq = registry->create(kind->key);
            for (const std::string& id : layout.sinks) {
                Node* source = nullptr;
                // ids[i] names sources[i], so the two vectors must grow together. A known id gives
                // back its node, which is how one node comes to sit in two sinks.
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] == id)
                        source = sources[i].get();
                }
                if (!id.empty() && source == nullptr) {
                    sources.push_back(drive.makeSource(id, log));
                    ids.push_back(id);
                    // This pointer stays valid when the vector grows, since the vector moves the
                    // owning pointers and not the nodes.
                    source = sources.back().get();
                }
                appendSink(*seq, source);
            }
            drive.evaluate(*seq);
            // The layout lists bare ids; the drive turns each into the line its kind of source
            // writes to the log.
            Log expected;
            for (const std::string& id : layout.expected)
                expected.push_back(drive.line(id));
            EXPECT_EQ(log, expected);
        }
    }
}

TEST(SeqNodes, MatrixSequenceMultipliesInSinkOrder) {
    const auto registry = seqRegistry();
    Log log;
    // Matrices are column-major: the translation by 1 along x sits in element 12.
    RecordingMatrix translate("translate", log, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    RecordingMatrix scale("scale", log, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    const auto seq = registry->create("matrix-op-seq");
    // The registry returns a plain Node, and the cast reaches its stream interface. Being a cast
    // to a reference, it throws if the node lacks that interface.
    auto& matrices = dynamic_cast<MatrixSource&>(*seq);

    // Without inputs the matrix stays as it is.
    RecordingMatrix::Matrix m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto unchanged = m;
    matrices.transform(m.data());
    EXPECT_EQ(m, unchanged);

    appendSink(*seq, &translate);
    // The empty sink between the two sources must neither end the walk nor change the product.
    appendSink(*seq, nullptr);
    appendSink(*seq, &scale);
    m = RecordingMatrix::identity;
    matrices.transform(m.data());
    // Translation (1, 0, 0) with scale 2: the point (1, 0, 0) goes to (3, 0, 0).
    const RecordingMatrix::Matrix expected{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    EXPECT_EQ(m, expected);
    const float point[4] = {1, 0, 0, 1};
    float mapped[4] = {};
    // Row r, column c is m[4 * c + r]. For x this gives 2 * 1 + 1 * 1 = 3: the point is scaled
    // first and then moved. With the sinks swapped, element 12 would be 2 and x would be 4.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            mapped[r] += m[4 * c + r] * point[c];
    }
    EXPECT_FLOAT_EQ(mapped[0], 3);
    EXPECT_FLOAT_EQ(mapped[1], 0);
    EXPECT_FLOAT_EQ(mapped[2], 0);
    EXPECT_FLOAT_EQ(mapped[3], 1);
    EXPECT_EQ(log, (Log{"translate", "scale"}));
}

// The walk test above leaves out the hook drive for this reason: a sequence neither calls the hook
// of its inputs nor touches the matrix.
TEST(SeqNodes, MatrixHookIsNotPassedOn) {
    const auto registry = seqRegistry();
    Log log;
    RecordingMatrix input("m", log);
    const auto seq = registry->create("matrix-op-seq");
    appendSink(*seq, &input);
    auto m = RecordingMatrix::identity;
    dynamic_cast<MatrixSource&>(*seq).matrixHook(2, m.data());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m, RecordingMatrix::identity);
}

TEST(SeqNodes, SceneSequenceHandsOnTheCallersStateObject) {
    const auto registry = seqRegistry();
    Log log;
    RecordingScene first("first", log), second("second", log);
    // The first source changes the mode of the state it is given. That makes it visible whether
    // the second source gets the same object or a copy.
    first.newMode = SceneState::DepthPass;
    const auto seq = registry->create("sg-seq");
    auto& scene = dynamic_cast<SceneSource&>(*seq);

    SceneState state;
    // Drawing without inputs must leave the state alone. It also fixes the mode before the first
    // source changes it.
    scene.drawScene(state);
    EXPECT_EQ(state.mode, SceneState::NormalPass);

    appendSink(*seq, &first);
    appendSink(*seq, &second);
    scene.drawScene(state);
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(first.seen[0], &state);
    EXPECT_EQ(second.seen[0], &state);
    EXPECT_EQ(second.seenModes[0], SceneState::DepthPass); // what the first input changed
    // The sequence does not restore the mode, so the change is still there for the caller.
    EXPECT_EQ(state.mode, SceneState::DepthPass);
}

TEST(SeqNodes, PixelSequenceChainsTheBuffers) {
    const auto registry = seqRegistry();
    Log log;
    const auto seq = registry->create("seq.pixel");
    auto& chain = dynamic_cast<PixelSource&>(*seq);
    // Buffers are compared by address throughout, so an empty one will do.
    const auto callers = std::make_shared<PixelSource::PixelBuffer>();

    // Without inputs (or with empty sinks only) the caller's buffer comes back.
    EXPECT_EQ(chain.pixels(callers), callers);
    appendSink(*seq, nullptr);
    EXPECT_EQ(chain.pixels(callers), callers);

    RecordingPixels replacing("replacing", log), passing("passing", log);
    // Only the first source has a replacement; the second returns what it receives. The caller's
    // buffer goes into the first, the replacement goes into the second and comes out of the
    // sequence.
    replacing.replacement = std::make_shared<PixelSource::PixelBuffer>();
    appendSink(*seq, &replacing);
    appendSink(*seq, &passing);
    EXPECT_EQ(chain.pixels(callers), replacing.replacement);
    // A list with a single entry also shows that the source was called just once.
    EXPECT_EQ(replacing.received, (std::vector<const PixelSource::PixelBuffer*>{callers.get()}));
    EXPECT_EQ(passing.received,
              (std::vector<const PixelSource::PixelBuffer*>{replacing.replacement.get()}));
}

TEST(SeqNodes, PixelSceneSequencePassesBothArgumentsUnchanged) {
    const auto registry = seqRegistry();
    Log log;
    RecordingPixelScene first("first", log), second("second", log);
    const auto seq = registry->create("seq.pixelscene");
    appendSink(*seq, &first);
    appendSink(*seq, &second);
    // Two distinct addresses, so that swapped arguments would be noticed. The values are not used.
    int a = 0, b = 0;
    dynamic_cast<PixelSceneSource&>(*seq).pixels(&a, &b);
    const std::vector<std::pair<void*, void*>> expected{{&a, &b}};
    EXPECT_EQ(first.received, expected);
    EXPECT_EQ(second.received, expected);
}

TEST(SeqNodes, DrawSequenceRendersNodesOfEveryStream) {
    const auto registry = seqRegistry();
    Log log;
    RecordingMatrix matrix("matrix", log);
    RecordingScene scene("scene", log);
    const auto inner = registry->create("sg-seq");
    const auto seq = registry->create("draw-seq");
    appendSink(*seq, &matrix);
    appendSink(*seq, &scene);
    appendSink(*seq, inner.get()); // a sequence without a render of its own draws nothing
    seq->render();
    // The log holds the render lines alone: a draw sequence calls render on its inputs and not the
    // method of their own stream.
    EXPECT_EQ(log, (Log{"matrix.render", "scene.render"}));
}

TEST(SeqNodes, TypedSequencesTakeOnlyTheirOwnStream) {
    const auto registry = seqRegistry();
    Log log;
    RecordingDraw draw("draw", log);
    RecordingMatrix matrix("matrix", log);
    for (const char* key : {"sg-seq", "matrix-op-seq", "seq.pixel", "seq.pixelscene"}) {
        SCOPED_TRACE(key);
        const auto seq = registry->create(key);
        Input& sequence = *seq->input(SeqNodeSlots::sequence);
        // The input starts without sinks, so one has to be added before anything can connect.
        ASSERT_TRUE(sequence.addSink());
        EXPECT_FALSE(draw.connect(sequence.sink(0)));
        // The same source is accepted by one sequence and refused by the other three, so a refusal
        // depends on the stream type and not on the source.
        EXPECT_EQ(matrix.connect(sequence.sink(0)), std::string(key) == "matrix-op-seq");
    }
}

} // namespace

} // namespace seq_nodes_test
