// The auxiliary-output nodes: registration with the older key, the index handed to the source as
// the same 32 bits unsigned, what each node gives unconnected, and what the texture node keeps to
// itself.

#include "flow_node_shape.h"
#include "recording_sources.h"

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/flow/aux_nodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace aux_nodes_test {

using namespace FlowTest;

namespace {

// In registration order: the older key first.
const std::vector<FlowKind> auxKinds = {
    {"extract.depth", "aux.tex.2d", typeid(Texture2dAuxNode), streamTypeOf<StreamType_texture_2d>(),
     1},
    {"aux.tex.2d", "aux.tex.2d", typeid(Texture2dAuxNode), streamTypeOf<StreamType_texture_2d>(),
     1},
    {"aux.matrix", "aux.matrix", typeid(MatrixAuxNode), streamTypeOf<StreamType_matrix>()},
    {"aux.draw", "aux.draw", typeid(DrawAuxNode), streamTypeOf<StreamType_draw>()},
};

// The registry lives only for this call, so the node returned has to outlive the registry that
// made it.
std::unique_ptr<Node> makeAux(const char* key) {
    NodeRegistry registry;
    registerAuxNodes(registry);
    return registry.create(key);
}

// The reference cast throws if the property at the index slot holds no int.
void setIndex(Node& node, std::int32_t index) {
    dynamic_cast<IntPropBase&>(*node.dynamicProp(AuxNodeSlots::index)).setValue(index);
}

// Unlike the old clear node, an auxiliary node is created with its one sink, so none is added
// first.
void connect(Node& aux, Node& source) {
    ASSERT_TRUE(source.connect(aux.input(AuxNodeSlots::source)->sink(0)));
}

TEST(AuxNodes, RegisterTheOlderKeyFirstThenThreeUnlistedKeysWithOneSinkAndAnIndex) {
    // The shape reads: label "aux", one dynamic property, at least and at most one sink, and one
    // sink held when new.
    expectRegisteredKinds(registerAuxNodes, auxKinds, {"aux", 1, 1, 1, 1}, [](Node& node) {
        EXPECT_EQ(dynamic_cast<IntPropBase&>(*node.dynamicProp(AuxNodeSlots::index)).value(), 0);
        // The single sink already fills the input, so another is refused.
        EXPECT_FALSE(node.input(AuxNodeSlots::source)->addSink());
    });
}

// Each node with a recording source of its stream: the operation that asks the source for an
// auxiliary output, and the word its source logs for it.
struct AuxDrive {
    const char* key;
    std::function<std::unique_ptr<Node>(Log& log)> makeSource;
    std::function<void(Node& aux)> evaluate;
    const char* logged;
};

// Each row calls the node through its own stream's interface. Draw and texture sources log "aux"
// when asked for an auxiliary output, the matrix source logs "hook".
const AuxDrive auxDrives[] = {
    {"aux.draw", [](Log& log) { return std::make_unique<RecordingDraw>("s", log); },
     [](Node& aux) { aux.render(); }, "aux"},
    {"aux.tex.2d", [](Log& log) { return std::make_unique<RecordingTexture>("s", log); },
     [](Node& aux) { dynamic_cast<Texture2dSource&>(aux).texture(); }, "aux"},
    {"aux.matrix", [](Log& log) { return std::make_unique<RecordingMatrix>("s", log); },
     [](Node& aux) {
         auto m = RecordingMatrix::identity;
         dynamic_cast<MatrixSource&>(aux).transform(m.data());
     },
     "hook"},
};

// An index as set on the node and the decimal text the source logs for it.
struct HandedIndex {
    std::int32_t index;
    const char* received;
};

// Negative indices keep their 32 bits and are read as unsigned: -1 becomes 2^32 - 1 = 4294967295
// and INT_MIN becomes 2^31 = 2147483648. Nothing is clamped or rejected on the way.
const HandedIndex handedIndices[] = {
    {0, "0"}, {3, "3"}, {-1, "4294967295"}, {INT_MIN, "2147483648"}, {INT_MAX, "2147483647"},
};

TEST(AuxNodes, HandTheIndexToTheSourceUnsignedAndUnchecked) {
    for (const AuxDrive& drive : auxDrives) {
        Log log;
        const auto aux = makeAux(drive.key);
        drive.evaluate(*aux); // unconnected: nothing is asked
        EXPECT_TRUE(log.empty()) << drive.key;
        const auto source = drive.makeSource(log);
        connect(*aux, *source);
        for (const HandedIndex& handed : handedIndices) {
            SCOPED_TRACE(std::string(drive.key) + ", index " + std::to_string(handed.index));
            // Emptied for each index, so the comparison below sees the entries of one evaluation.
            log.clear();
            setIndex(*aux, handed.index);
            drive.evaluate(*aux);
            // The log must hold exactly one entry: for "aux.draw" with index -1 it is
            // "s.aux4294967295".
            EXPECT_EQ(log, (Log{std::string("s.") + drive.logged + handed.received}));
        }
    }
}

TEST(AuxNodes, TextureNodeGivesTheAuxiliaryTextureAndKeepsTheRestToItself) {
    Log log;
    RecordingTexture source("s", log);
    // The source gets a frame buffer of its own, so the null expected from the node below shows
    // that it isn't passed on.
    source.frameBufferToken = token<Ky::FrameBuffer>();
    const auto aux = makeAux("aux.tex.2d");
    auto& textures = dynamic_cast<Texture2dSource&>(*aux);
    EXPECT_EQ(textures.texture(), nullptr);
    connect(*aux, source);
    // The node's main texture is the source's auxiliary one, here at the default index 0.
    EXPECT_EQ(textures.texture(), source.auxiliary);
    // The node offers no auxiliary textures itself, although its source has one.
    EXPECT_EQ(textures.auxTexture(0), nullptr);
    EXPECT_FALSE(textures.hasFrameBuffer());
    EXPECT_EQ(textures.frameBuffer(), nullptr);
    // One entry in all: the call before connecting and the three questions after the texture leave
    // no trace at the source.
    EXPECT_EQ(log, (Log{"s.aux0"}));
}

TEST(AuxNodes, MatrixNodeMultipliesTheAuxiliaryMatrixAndHooksNothingItself) {
    Log log;
    // The source's own matrix scales; its auxiliary matrix translates by 4 in x.
    RecordingMatrix source("s", log, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1});
    const auto aux = makeAux("aux.matrix");
    auto& matrices = dynamic_cast<MatrixSource&>(*aux);
    auto m = RecordingMatrix::identity;
    matrices.transform(m.data());
    // Unconnected, the node leaves the caller's matrix as it was.
    EXPECT_EQ(m, RecordingMatrix::identity);

    connect(*aux, source);
    const RecordingMatrix::Matrix scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    m = scale;
    matrices.transform(m.data());
    // The auxiliary matrix is multiplied on the right of the caller's: the scale of 2 acts on the
    // translation of 4 and gives 8 in element 12. In the other order it would stay 4. The diagonal
    // stays 2; using the source's own scale as well would make it 4.
    EXPECT_EQ(m, (RecordingMatrix::Matrix{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 8, 0, 0, 1}));
    m = RecordingMatrix::identity;
    matrices.matrixHook(0, m.data());
    EXPECT_EQ(m, RecordingMatrix::identity);
    // The single entry comes from transform; calling the node's own hook isn't forwarded to the
    // source.
    EXPECT_EQ(log, (Log{"s.hook0"}));
}

} // namespace

} // namespace aux_nodes_test
