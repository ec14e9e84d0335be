// The toggle nodes: registration with the older key, their one fixed sink, what passes while on,
// off or unconnected for every operation, and the scene toggle's initialisation traversal.

#include "flow_node_shape.h"
#include "stream_drives.h"

#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/nodes/flow/toggle_nodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace toggle_nodes_test {

using namespace FlowTest;

namespace {

// In registration order: the older key first.
const std::vector<FlowKind> toggleKinds = {
    {"toggle", "toggle.draw", typeid(DrawToggleNode), streamTypeOf<StreamType_draw>()},
    {"toggle.draw", "toggle.draw", typeid(DrawToggleNode), streamTypeOf<StreamType_draw>()},
    {"toggle.scene", "toggle.scene", typeid(SceneToggleNode), streamTypeOf<StreamType_scene>()},
    {"toggle.matrix", "toggle.matrix", typeid(MatrixToggleNode), streamTypeOf<StreamType_matrix>()},
    {"toggle.pixel", "toggle.pixel", typeid(PixelToggleNode), streamTypeOf<StreamType_pixel>()},
    {"toggle.pixelscene", "toggle.pixelscene", typeid(PixelSceneToggleNode),
     streamTypeOf<StreamType_pixel_scene>()},
};

// The toggle of a stream; null for a stream without one.
std::unique_ptr<Node> makeToggle(StreamType stream) {
    // Two rows of toggleKinds share the draw stream; either key makes a DrawToggleNode, so it does
    // not matter which one kindOf finds. Colour functions and 2D textures have no row, so a caller
    // that walks all the drives must check for null.
    NodeRegistry registry;
    registerToggleNodes(registry);
    const FlowKind* kind = kindOf(toggleKinds, stream);
    return kind != nullptr ? registry.create(kind->key) : nullptr;
}

BoolPropBase& onProp(Node& node) {
    return dynamic_cast<BoolPropBase&>(*node.dynamicProp(ToggleNodeSlots::on));
}

// Uses sink 0 without adding it: a toggle has its one sink from the start. A failed ASSERT leaves
// this helper only, not the calling test.
void connect(Node& toggle, Node& source) {
    ASSERT_TRUE(source.connect(toggle.input(ToggleNodeSlots::toggled)->sink(0)));
}

TEST(ToggleNodes, RegisterTheOlderKeyFirstThenFiveUnlistedKeysWithOneSinkSwitchedOn) {
    expectRegisteredKinds(registerToggleNodes, toggleKinds, {"toggle", 1, 1, 1, 1}, [](Node& node) {
        EXPECT_TRUE(onProp(node).value());
        Input& toggled = *node.input(ToggleNodeSlots::toggled);
        // The input refuses to grow or shrink, which is what lets connect() above take sink 0 for
        // granted.
        EXPECT_FALSE(toggled.addSink());
        EXPECT_FALSE(toggled.removeSink(0));
    });
}

// One toggle per drive: connected and on it passes the operation on; off or unconnected it does
// not, and the switch takes effect at the next call.
TEST(ToggleNodes, PassOnlyWhileOnAndConnected) {
    for (const StreamDrive& drive : streamDrives()) {
        const auto toggle = makeToggle(drive.stream);
        // Skips the colour function drive and the three texture drives; the other seven run.
        if (toggle == nullptr)
            continue;
        SCOPED_TRACE(drive.name);
        Log log;
        // A new toggle is on, so it is the empty sink and not the switch that this call has to
        // cope with.
        drive.evaluate(*toggle); // on, unconnected
        const auto source = drive.makeSource("s", log);
        connect(*toggle, *source);
        drive.evaluate(*toggle);
        onProp(*toggle).setValue(false);
        drive.evaluate(*toggle);
        onProp(*toggle).setValue(true);
        drive.evaluate(*toggle);
        // The matrix hook is never passed on.
        const Log reached =
            std::string(drive.name) == "matrixHook" ? Log{} : Log{drive.line("s"), drive.line("s")};
        // Of the four calls only the second and the fourth may reach the source, so the apply
        // drive must log "s.apply" twice. Going off and then on again also shows that turning a
        // toggle off keeps its connection.
        EXPECT_EQ(log, reached);
    }
}

TEST(ToggleNodes, GiveTheCallersValuesWhileOff) {
    Log log;
    RecordingPixels pixels("pixels", log);
    pixels.replacement = std::make_shared<PixelSource::PixelBuffer>();
    RecordingMatrix scale("scale", log, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    const auto pixelToggle = makeToggle(streamTypeOf<StreamType_pixel>());
    const auto matrixToggle = makeToggle(streamTypeOf<StreamType_matrix>());
    connect(*pixelToggle, pixels);
    connect(*matrixToggle, scale);
    auto& pixelsOut = dynamic_cast<PixelSource&>(*pixelToggle);
    auto& matricesOut = dynamic_cast<MatrixSource&>(*matrixToggle);
    const auto callers = std::make_shared<PixelSource::PixelBuffer>();

    EXPECT_EQ(pixelsOut.pixels(callers), pixels.replacement);
    auto m = RecordingMatrix::identity;
    matricesOut.transform(m.data());
    // One element is enough to tell the scale, 2, from the identity, 1.
    EXPECT_EQ(m[0], 2.0f);

    onProp(*pixelToggle).setValue(false);
    onProp(*matrixToggle).setValue(false);
    EXPECT_EQ(pixelsOut.pixels(callers), callers);
    // m holds the scale from the call before; without this reset the comparison would fail even
    // though a toggle that is off leaves the matrix alone.
    m = RecordingMatrix::identity;
    matricesOut.transform(m.data());
    EXPECT_EQ(m, RecordingMatrix::identity);
}

TEST(ToggleNodes, SceneToggleDrawsWhileOffInTheInitialisationTraversalOnly) {
    struct PassCase {
        bool connected;
        bool on;
        std::uint32_t mode;
        bool drawn;
    };
    // The init flag outweighs the switch but not a missing connection: off with InitPass draws,
    // also with DepthPass added, while off with DepthPass alone does not. The unconnected rows
    // draw nothing, on or off.
    const PassCase passes[] = {
        {true, false, SceneState::InitPass, true},
        {true, false, SceneState::InitPass | SceneState::DepthPass, true},
        {true, false, SceneState::NormalPass, false},
        {true, false, SceneState::DepthPass, false},
        {true, true, SceneState::NormalPass, true},
        {true, true, SceneState::InitPass, true},
        {false, false, SceneState::InitPass, false},
        {false, true, SceneState::InitPass, false},
    };
    for (const PassCase& pass : passes) {
        SCOPED_TRACE(std::string(pass.connected ? "connected" : "unconnected") +
                     (pass.on ? ", on" : ", off") + ", mode " + std::to_string(pass.mode));
        // Log, source and toggle are made anew for each row, so scene.seen holds nothing from
        // earlier rows and its first entry belongs to this call.
        Log log;
        RecordingScene scene("scene", log);
        const auto toggle = makeToggle(streamTypeOf<StreamType_scene>());
        if (pass.connected)
            connect(*toggle, scene);
        onProp(*toggle).setValue(pass.on);
        SceneState state;
        state.mode = pass.mode;
        dynamic_cast<SceneSource&>(*toggle).drawScene(state);
        EXPECT_EQ(log, pass.drawn ? Log{"scene"} : Log{});
        if (pass.drawn) {
            // Compares addresses: the source must be given the caller's own state and not a copy
            // of it.
            EXPECT_EQ(scene.seen.front(), &state);
        }
    }
}

} // namespace

} // namespace toggle_nodes_test
