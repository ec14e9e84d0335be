#pragma once
// One way of driving each stream operation that the flow nodes pass on, with recording sources of
// its stream: the tests of the sequence, switch and toggle nodes walk this table.

#include "recording_sources.h"

#include "effect/core/graph/input.h"
#include "effect/core/graph/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FlowTest {

struct StreamDrive {
    const char* name; // the operation driven
    StreamType stream;
    std::function<std::unique_ptr<Node>(const std::string& id, Log& log)> makeSource;
    std::function<void(Node& node)> evaluate;
    // What a recording source logs after its id when the operation reaches it.
    const char* logged;

    // The log line of the source id when reached.
    std::string line(const std::string& id) const {
        return *logged == '\0' ? id : id + "." + logged;
    }
};

template <class Recorder> std::unique_ptr<Node> makeRecorder(const std::string& id, Log& log) {
    return std::make_unique<Recorder>(id, log);
}

inline const std::vector<StreamDrive>& streamDrives() {
    static const std::vector<StreamDrive> drives = {
        {"render", streamTypeOf<StreamType_draw>(), makeRecorder<RecordingDraw>,
         [](Node& node) { node.render(); }, ""},
        {"drawScene", streamTypeOf<StreamType_scene>(), makeRecorder<RecordingScene>,
         [](Node& node) {
             SceneState state;
             dynamic_cast<SceneSource&>(node).drawScene(state);
         },
         ""},
        {"transform", streamTypeOf<StreamType_matrix>(), makeRecorder<RecordingMatrix>,
         [](Node& node) {
             auto m = RecordingMatrix::identity;
             dynamic_cast<MatrixSource&>(node).transform(m.data());
         },
         ""},
        {"apply", streamTypeOf<StreamType_matrix>(), makeRecorder<RecordingMatrix>,
         [](Node& node) { dynamic_cast<MatrixSource&>(node).apply(); }, "apply"},
        {"matrixHook", streamTypeOf<StreamType_matrix>(), makeRecorder<RecordingMatrix>,
         [](Node& node) {
             auto m = RecordingMatrix::identity;
             dynamic_cast<MatrixSource&>(node).matrixHook(5, m.data());
         },
         "hook5"},
        {"pixels", streamTypeOf<StreamType_pixel>(), makeRecorder<RecordingPixels>,
         [](Node& node) {
             dynamic_cast<PixelSource&>(node).pixels(std::make_shared<PixelSource::PixelBuffer>());
         },
         ""},
        {"pixel scene", streamTypeOf<StreamType_pixel_scene>(), makeRecorder<RecordingPixelScene>,
         [](Node& node) { dynamic_cast<PixelSceneSource&>(node).pixels(nullptr, nullptr); }, ""},
        {"colour function", streamTypeOf<StreamType_color_func>(),
         [](const std::string& id, Log& log) {
             return std::make_unique<RecordingColorFunc>(id, log, 0.125f);
         },
         [](Node& node) {
             dynamic_cast<ColorFuncSource&>(node).apply({0, 0, 0, 1});
         },
         ""},
        {"texture", streamTypeOf<StreamType_texture_2d>(), makeRecorder<RecordingTexture>,
         [](Node& node) { dynamic_cast<Texture2dSource&>(node).texture(); }, ""},
        {"auxTexture", streamTypeOf<StreamType_texture_2d>(), makeRecorder<RecordingTexture>,
         [](Node& node) { dynamic_cast<Texture2dSource&>(node).auxTexture(3); }, "aux3"},
        {"renderContent", streamTypeOf<StreamType_texture_2d>(), makeRecorder<RecordingTexture>,
         [](Node& node) { dynamic_cast<Texture2dSource&>(node).renderContent(); }, "content"},
    };
    return drives;
}

// Appends a sink to the node's input and connects source into it; null leaves it empty.
inline void appendSink(Node& node, std::uint32_t input, Node* source) {
    Input& in = *node.input(input);
    ASSERT_TRUE(in.addSink());
    if (source != nullptr) {
        ASSERT_TRUE(source->connect(in.sink(in.sinkCount() - 1)));
    }
}

} // namespace FlowTest
