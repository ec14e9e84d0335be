#pragma once
// Source nodes of every stream type that write what is asked of them into a shared log, for the
// tests of the nodes that pass stream operations on.

#include "effect/core/graph/node_impl.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/scene/scene_state.h"
#include "effect/core/streams/color_func_source.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/pixel_scene_source.h"
#include "effect/core/streams/pixel_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_source.h"

#include <cstdint>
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
    void renderAux(std::uint32_t index) override { note("aux" + std::to_string(index)); }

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
    using Matrix = Matrix4;
    static constexpr Matrix identity = identityMatrix4;

    // matrix is the node's own, auxiliary its every auxiliary matrix.
    RecordingMatrix(std::string id, Log& log, const Matrix& matrix = identity,
                    const Matrix& auxiliary = identity)
        : Recording(std::move(id), log), matrix_(matrix), auxiliary_(auxiliary) {}
    void apply() override { note("apply"); }
    void transform(float m[16]) override {
        note();
        multiplyRight(m, matrix_);
    }
    void matrixHook(std::uint32_t index, float m[16]) override {
        note("hook" + std::to_string(index));
        multiplyRight(m, auxiliary_);
    }

private:
    Matrix matrix_;
    Matrix auxiliary_;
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

// Adds its offset to the red, green and blue of the colour.
class RecordingColorFunc : public Recording<ColorFuncSource> {
public:
    RecordingColorFunc(std::string id, Log& log, float offset)
        : Recording(std::move(id), log), offset_(offset) {}
    Kyen::Rgba apply(const Kyen::Rgba& c) override {
        note();
        return {c.r + offset_, c.g + offset_, c.b + offset_, c.a};
    }

private:
    float offset_;
};

// A stand-in that tests compare by identity alone: it owns a byte, never a GL object, and is
// never dereferenced.
template <class T> std::shared_ptr<T> token() {
    auto owner = std::make_shared<char>();
    return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

// Answers with its own tokens: a texture, an auxiliary texture per index asked for, a frame
// buffer; logs the content drawing.
class RecordingTexture : public Recording<Texture2dSource> {
public:
    using Recording::Recording;
    std::shared_ptr<Ky::Texture> texture() override {
        note();
        return own;
    }
    std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index) override {
        note("aux" + std::to_string(index));
        return auxiliary;
    }
    bool hasFrameBuffer() override { return frameBufferToken != nullptr; }
    std::shared_ptr<Ky::FrameBuffer> frameBuffer() override { return frameBufferToken; }
    void renderContent() override { note("content"); }

    std::shared_ptr<Ky::Texture> own = token<Ky::Texture>();
    std::shared_ptr<Ky::Texture> auxiliary = token<Ky::Texture>();
    std::shared_ptr<Ky::FrameBuffer> frameBufferToken;
};

} // namespace FlowTest
