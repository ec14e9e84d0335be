#pragma once
// Source nodes of every stream type that write what is asked of them into a shared log, for the
// tests of the nodes that pass stream operations on.

#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/scene/scene_state.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FlowTest {

using namespace Kyed::Effect;

using Log = std::vector<std::string>;

template <class SourceType>
class Recording : public NodeImpl<SourceType, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                                  Detail::EmptyTypes<void>> {
public:
    Recording(std::string id, Log& log) : id_(std::move(id)), log_(log) {}
    const char* label() const override { return "recording"; }
    void render() override { note("render"); }

protected:
    void note(const std::string& what = "") {
        log_.push_back(what.empty() ? id_ : id_ + "." + what);
    }

private:
    std::string id_;
    Log& log_;
};

class RecordingDraw : public Recording<DrawSource> {
public:
    using Recording::Recording;
    void render() override { note(); }
};

// Keeps the state it was given and writes the state's mode into it.
class RecordingScene : public Recording<SceneSource> {
public:
    using Recording::Recording;
    void drawScene(SceneState& state) override {
        note();
        seen.push_back(&state);
        seenModes.push_back(state.mode);
        if (newMode != 0)
            state.mode = newMode;
    }
    std::uint32_t newMode = 0;
    std::vector<const SceneState*> seen;
    std::vector<std::uint32_t> seenModes;
};

// Multiplies its matrix onto the right of the given one (column-major), like every matrix node.
class RecordingMatrix : public Recording<MatrixSource> {
public:
    using Matrix = std::array<float, 16>;
    static constexpr Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    RecordingMatrix(std::string id, Log& log, const Matrix& matrix = identity)
        : Recording(std::move(id), log), matrix_(matrix) {}
    void apply() override { note("apply"); }
    void transform(float m[16]) override {
        note();
        float product[16];
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += m[4 * k + r] * matrix_[4 * c + k];
                product[4 * c + r] = sum;
            }
        }
        std::copy(product, product + 16, m);
    }
    void matrixHook() override { note("hook"); }

private:
    Matrix matrix_;
};

// Keeps the buffers it received and returns its own buffer when it has one, else the one given.
class RecordingPixels : public Recording<PixelSource> {
public:
    using Recording::Recording;
    std::shared_ptr<PixelBuffer> pixels(std::shared_ptr<PixelBuffer> buffer) override {
        note();
        received.push_back(buffer.get());
        return replacement ? replacement : buffer;
    }
    std::shared_ptr<PixelBuffer> replacement;
    std::vector<const PixelBuffer*> received;
};

class RecordingPixelScene : public Recording<PixelSceneSource> {
public:
    using Recording::Recording;
    void pixels(void* first, void* second) override {
        note();
        received.emplace_back(first, second);
    }
    std::vector<std::pair<void*, void*>> received;
};

} // namespace FlowTest
