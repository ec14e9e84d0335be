// The switch nodes: registration, which sink an index selects for every operation passed on, what
// each switch gives without a selection, the scene switch's initialisation traversal and what the
// texture switch keeps to itself.

#include "flow_node_shape.h"
#include "stream_drives.h"

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/flow/switch_nodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace switch_nodes_test {

using namespace FlowTest;

namespace {

// Every switch is saved under the key it is made by.
const std::vector<FlowKind> switchKinds = {
    {"switch", "switch", typeid(DrawSwitchNode), streamTypeOf<StreamType_draw>()},
    {"switch.scene", "switch.scene", typeid(SceneSwitchNode), streamTypeOf<StreamType_scene>()},
    {"switch.matrix", "switch.matrix", typeid(MatrixSwitchNode), streamTypeOf<StreamType_matrix>()},
    {"switch.pixel", "switch.pixel", typeid(PixelSwitchNode), streamTypeOf<StreamType_pixel>()},
    {"switch.pixelscene", "switch.pixelscene", typeid(PixelSceneSwitchNode),
     streamTypeOf<StreamType_pixel_scene>()},
    {"switch.colorfn", "switch.colorfn", typeid(ColorFuncSwitchNode),
     streamTypeOf<StreamType_color_func>()},
    {"switch.tex2d", "switch.tex2d", typeid(Texture2dSwitchNode),
     streamTypeOf<StreamType_texture_2d>()},
};

// Makes a switch through the registry, by key, so the tests run on what registration hands out.
// The result of kindOf is dereferenced unchecked: stream must have a row in switchKinds, as the
// stream of each drive in stream_drives.h does. The registry is gone when this returns; the node
// lives on without it.
std::unique_ptr<Node> makeSwitch(StreamType stream) {
    NodeRegistry registry;
    registerSwitchNodes(registry);
    return registry.create(kindOf(switchKinds, stream)->key);
}

std::int32_t indexOf(Node& node) {
    return dynamic_cast<IntPropBase&>(*node.dynamicProp(SwitchNodeSlots::index)).value();
}

void setIndex(Node& node, std::int32_t index) {
    dynamic_cast<IntPropBase&>(*node.dynamicProp(SwitchNodeSlots::index)).setValue(index);
}

// A null source still adds a sink, so that later sinks keep their position. A failed ASSERT in the
// helper called here leaves only that helper: the calling test carries on.
void appendSink(Node& node, Node* source) {
    FlowTest::appendSink(node, SwitchNodeSlots::choices, source);
}

TEST(SwitchNodes, RegisterSevenUnlistedKeysWithAnOpenInputAndAnIndex) {
    expectRegisteredKinds(registerSwitchNodes, switchKinds, {"switch", 1, 0, 0, 0},
                          [](Node& node) { EXPECT_EQ(indexOf(node), 0); });
}

struct Selection {
    std::vector<std::string> sinks; // source ids; "" for an empty sink
    std::int32_t index;
    const char* selected; // "" for none
};

// The index wraps round the number of sinks, and the position is never negative: with three sinks
// 7 is 2 x 3 + 1 and gives b, -4 is -2 x 3 + 2 and gives c. C++'s % alone would give -1 for -4,
// and negating INT_MIN overflows; INT_MIN is -715827883 x 3 + 1, hence b. Empty sinks count as
// positions: with sinks "" and "b", index 2 wraps to 0 and selects nothing.
const Selection selections[] = {
    {{"a", "b", "c"}, 0, "a"},
    {{"a", "b", "c"}, 1, "b"},
    {{"a", "b", "c"}, 2, "c"},
    {{"a", "b", "c"}, 3, "a"},
    {{"a", "b", "c"}, 7, "b"},
    {{"a", "b", "c"}, -1, "c"},
    {{"a", "b", "c"}, -3, "a"},
    {{"a", "b", "c"}, -4, "c"},
    {{"a", "b", "c"}, INT_MIN, "b"},
    {{"a", "b", "c"}, INT_MAX, "b"},
    {{"a", "b"}, 5, "b"},
    {{"a", "b"}, -5, "b"},
    {{"a", "b"}, -2, "a"},
    {{"a", "b"}, INT_MIN, "a"},
    {{}, 0, ""},
    {{}, -7, ""},
    {{"a", "", "c"}, 1, ""}, // an empty selected sink: no other sink stands in
    {{"", "b"}, 2, ""},
};

// One switch per drive, its index changed from case to case: the selection follows at once.
TEST(SwitchNodes, PassEveryOperationToTheSelectedSinkOnly) {
    for (const StreamDrive& drive : streamDrives()) {
        for (const Selection& selection : selections) {
            SCOPED_TRACE(std::string(drive.name) + " with " +
                         std::to_string(selection.sinks.size()) + " sinks, index " +
                         std::to_string(selection.index));
            // Log, recorders and switch are made anew for each selection, so the log compared at
            // the end holds the lines of a single evaluation.
            Log log;
            // Owns the recorders while the sinks refer to them. Growing the vector moves the
            // pointers, not the nodes, so a connection made earlier stays good.
            std::vector<std::unique_ptr<Node>> sources;
            const auto node = makeSwitch(drive.stream);
            ASSERT_NE(node, nullptr);
            for (const std::string& id : selection.sinks) {
                // An empty id makes no recorder but still takes a sink. The same check in the call
                // below keeps sources.back() from running on an empty vector, as it would for the
                // first id of "" and "b".
                if (!id.empty())
                    sources.push_back(drive.makeSource(id, log));
                appendSink(*node, id.empty() ? nullptr : sources.back().get());
            }
            setIndex(*node, selection.index);
            drive.evaluate(*node);
            // The whole log is compared, so an extra sink reached or a repeated call fails as well
            // as a wrong one. For auxTexture with b selected the line is "b.aux3".
            const Log expected =
                *selection.selected == '\0' ? Log{} : Log{drive.line(selection.selected)};
            EXPECT_EQ(log, expected);
        }
    }
}

TEST(SwitchNodes, HandOnTheSelectedResultOrTheCallersValue) {
    Log log;
    RecordingPixels pixels("pixels", log);
    pixels.replacement = std::make_shared<PixelSource::PixelBuffer>();
    // Adds 0.25 to the colour but not to alpha, as the checks below show: r goes from 0.5 to 0.75,
    // while a stays at 0.75.
    RecordingColorFunc brighter("brighter", log, 0.25f);
    RecordingTexture texture("texture", log);
    // The first matrix is what transform applies, a scale by 2; the second is what matrixHook
    // applies, a translation by 4 in x.
    RecordingMatrix scale("scale", log, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1});
    const auto pixelSwitch = makeSwitch(streamTypeOf<StreamType_pixel>());
    const auto colorSwitch = makeSwitch(streamTypeOf<StreamType_color_func>());
    const auto textureSwitch = makeSwitch(streamTypeOf<StreamType_texture_2d>());
    const auto matrixSwitch = makeSwitch(streamTypeOf<StreamType_matrix>());
    auto& pixelsOut = dynamic_cast<PixelSource&>(*pixelSwitch);
    auto& colorsOut = dynamic_cast<ColorFuncSource&>(*colorSwitch);
    auto& texturesOut = dynamic_cast<Texture2dSource&>(*textureSwitch);
    auto& matricesOut = dynamic_cast<MatrixSource&>(*matrixSwitch);
    const auto callers = std::make_shared<PixelSource::PixelBuffer>();
    const Kyen::Rgba grey{0.5f, 0.5f, 0.5f, 0.75f};

    // Nothing selected (an empty sink): the caller's values, empty results.
    for (Node* node :
         {pixelSwitch.get(), colorSwitch.get(), textureSwitch.get(), matrixSwitch.get()})
        appendSink(*node, nullptr);
    EXPECT_EQ(pixelsOut.pixels(callers), callers);
    const Kyen::Rgba unchanged = colorsOut.apply(grey);
    EXPECT_EQ(unchanged.r, 0.5f);
    EXPECT_EQ(unchanged.a, 0.75f);
    EXPECT_EQ(texturesOut.texture(), nullptr);
    EXPECT_EQ(texturesOut.auxTexture(0), nullptr);
    EXPECT_FALSE(texturesOut.hasFrameBuffer());
    auto m = RecordingMatrix::identity;
    matricesOut.transform(m.data());
    matricesOut.matrixHook(1, m.data());
    EXPECT_EQ(m, RecordingMatrix::identity);

    // The second sink selected: its results.
    appendSink(*pixelSwitch, &pixels);
    appendSink(*colorSwitch, &brighter);
    appendSink(*textureSwitch, &texture);
    appendSink(*matrixSwitch, &scale);
    for (Node* node :
         {pixelSwitch.get(), colorSwitch.get(), textureSwitch.get(), matrixSwitch.get()})
        setIndex(*node, 1);
    EXPECT_EQ(pixelsOut.pixels(callers), pixels.replacement);
    // A single entry: the call made while the empty sink was selected did not reach this source,
    // and the later one gave it the caller's own buffer.
    EXPECT_EQ(pixels.received, (std::vector<const PixelSource::PixelBuffer*>{callers.get()}));
    const Kyen::Rgba brightened = colorsOut.apply(grey);
    EXPECT_EQ(brightened.r, 0.75f);
    EXPECT_EQ(brightened.a, 0.75f);
    EXPECT_EQ(texturesOut.texture(), texture.own);
    EXPECT_EQ(texturesOut.auxTexture(2), texture.auxiliary);
    // m is still the identity, since both calls above left it alone. transform makes it the scale;
    // the hook then multiplies on the right, so its translation is scaled to 2 x 4 = 8. The other
    // order would leave 4.
    matricesOut.transform(m.data());
    matricesOut.matrixHook(1, m.data());
    // The scale, then the auxiliary translation by 4 in x, scaled.
    EXPECT_EQ(m, (RecordingMatrix::Matrix{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 8, 0, 0, 1}));
    // Six lines for the six calls made with index 1; the calls with the empty sink selected left
    // none. aux2 and hook1 show that the arguments are handed on.
    EXPECT_EQ(log, (Log{"pixels", "brighter", "texture", "texture.aux2", "scale", "scale.hook1"}));
}

TEST(SwitchNodes, TextureSwitchAnswersForTheFrameBufferButKeepsItEmpty) {
    Log log;
    RecordingTexture plain("plain", log), target("target", log);
    target.frameBufferToken = token<Ky::FrameBuffer>();
    const auto node = makeSwitch(streamTypeOf<StreamType_texture_2d>());
    auto& textures = dynamic_cast<Texture2dSource&>(*node);
    appendSink(*node, &plain);
    appendSink(*node, &target);
    for (std::int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        setIndex(*node, index);
        // Only target has a frame buffer token, so this answer changes with the index, while
        // frameBuffer() stays null even with target selected.
        EXPECT_EQ(textures.hasFrameBuffer(), index == 1);
        EXPECT_EQ(textures.frameBuffer(), nullptr);
    }
}

TEST(SwitchNodes, SceneSwitchDrawsEveryInputInTheInitialisationTraversal) {
    Log log;
    RecordingScene first("first", log), second("second", log);
    const auto node = makeSwitch(streamTypeOf<StreamType_scene>());
    appendSink(*node, &first);
    appendSink(*node, nullptr);
    appendSink(*node, &second);

    struct PassCase {
        std::uint32_t mode;
        std::int32_t index;
        Log drawn;
    };
    // The mode is a set of flags: InitPass with DepthPass added still draws each connected input,
    // in sink order, whatever the index. In the other rows the index decides, and 1 is the empty
    // sink, which draws nothing.
    const PassCase passes[] = {
        {SceneState::InitPass, 1, {"first", "second"}}, // even though the empty sink is selected
        {SceneState::InitPass | SceneState::DepthPass, 2, {"first", "second"}},
        {SceneState::NormalPass, 1, {}},
        {SceneState::NormalPass, 2, {"second"}},
        {SceneState::DepthPass, 0, {"first"}},
        {SceneState::PerspectiveVariancePass, 1, {}},
    };
    for (const PassCase& pass : passes) {
        SCOPED_TRACE(std::to_string(pass.mode) + ", index " + std::to_string(pass.index));
        log.clear();
        setIndex(*node, pass.index);
        SceneState state;
        state.mode = pass.mode;
        dynamic_cast<SceneSource&>(*node).drawScene(state);
        EXPECT_EQ(log, pass.drawn);
        for (const RecordingScene* input : {&first, &second}) {
            if (!input->seen.empty()) {
                EXPECT_EQ(input->seen.back(), &state); // the caller's state itself
            }
        }
    }
}

TEST(SwitchNodes, TypedSwitchesTakeOnlyTheirOwnStream) {
    NodeRegistry registry;
    registerSwitchNodes(registry);
    Log log;
    RecordingDraw draw("draw", log);
    RecordingTexture texture("texture", log);
    for (const FlowKind& kind : switchKinds) {
        SCOPED_TRACE(kind.key);
        const auto node = registry.create(kind.key);
        Input& choices = *node->input(SwitchNodeSlots::choices);
        ASSERT_TRUE(choices.addSink());
        const bool drawing = kind.stream == streamTypeOf<StreamType_draw>();
        // canConnect asks without connecting, so both recorders can try the same sink. The draw
        // switch takes either, the 2D texture switch the texture alone, and the other five
        // neither.
        EXPECT_EQ(draw.canConnect(choices.sink(0)), drawing);
        EXPECT_EQ(texture.canConnect(choices.sink(0)),
                  drawing || kind.stream == streamTypeOf<StreamType_texture_2d>());
    }
}

} // namespace

} // namespace switch_nodes_test
