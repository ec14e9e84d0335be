#pragma once
// What the full-screen pass nodes share: the source on an input's first sink, the matrix of an
// optional matrix input, and scope-bound changes of the current colour and of one generic vertex
// attribute array.

#include "effect/core/graph/input_impl.h"
#include "effect/core/math/matrix4.h"
#include "effect/core/streams/matrix_source.h"
#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_sinks.h"
#include "gfx/state/gl_state_cache.h"

#include <cstdint>

namespace Kyed::Effect {

// The sink of an optional matrix input.
using PassMatrixSink = SinkImpl<StreamType_matrix, MatrixSource>;

// The source a sink holds, as the type its sink class accepts; null for an empty sink.
inline Node* heldSource(const DrawSink& sink) {
    return sink.source();
}

template <class Tag, class SourceType>
SourceType* heldSource(const SinkImpl<Tag, SourceType>& sink) {
    return sink.typedSource();
}

template <class KindSource> KindSource* heldSource(const TextureKindSink<KindSource>& sink) {
    return sink.kindSource();
}

// The source on the input's first sink; null when the input has no sink or it is empty.
template <class SinkType> auto* firstConnected(InputImpl<SinkType>& input) {
    return input.sinkCount() > 0 ? heldSource(input.typedSink(0)) : nullptr;
}

// The identity transformed by the source; the identity without one.
inline Matrix4 sourceMatrix(MatrixSource* source) {
    Matrix4 matrix = identityMatrix4;
    if (source != nullptr)
        source->transform(matrix.data());
    return matrix;
}

// The current colour, set to the given one while the scope lives.
class ScopedColor {
public:
    explicit ScopedColor(const float rgba[4]) {
        for (int i = 0; i < 4; ++i)
            saved_[i] = glStateCache.color[i];
        glStateCache.setColor(rgba);
    }
    ~ScopedColor() { glStateCache.setColor(saved_); }
    ScopedColor(const ScopedColor&) = delete;
    ScopedColor& operator=(const ScopedColor&) = delete;

private:
    float saved_[4];
};

// A texture bound to a target of one unit while the scope lives, the active unit left as it is;
// the unit's earlier binding comes back.
class ScopedUnitBinding {
public:
    ScopedUnitBinding(std::uint32_t unit, GlStateCache::TextureTarget target, std::uint32_t name)
        : unit_(unit), target_(target), saved_(glStateCache.textureBindingAtUnit(unit, target)) {
        glStateCache.bindTargetTextureAtUnitRestoreActive(unit_, target_, name);
    }
    ~ScopedUnitBinding() {
        glStateCache.bindTargetTextureAtUnitRestoreActive(unit_, target_, saved_);
    }
    ScopedUnitBinding(const ScopedUnitBinding&) = delete;
    ScopedUnitBinding& operator=(const ScopedUnitBinding&) = delete;

private:
    std::uint32_t unit_;
    GlStateCache::TextureTarget target_;
    std::uint32_t saved_;
};

// One generic vertex attribute array switched on while the scope lives, when its location exists
// (a program without the attribute reports -1, which is never enabled); its enable comes back.
class ScopedAttribArray {
public:
    explicit ScopedAttribArray(std::int32_t location)
        : location_(location),
          saved_(location >= 0 &&
                 glStateCache.isVertexAttribArrayEnabled(std::uint32_t(location))) {
        if (location_ >= 0)
            glStateCache.setVertexAttribArrayEnabled(std::uint32_t(location_), true);
    }
    ~ScopedAttribArray() {
        if (location_ >= 0)
            glStateCache.setVertexAttribArrayEnabled(std::uint32_t(location_), saved_);
    }
    ScopedAttribArray(const ScopedAttribArray&) = delete;
    ScopedAttribArray& operator=(const ScopedAttribArray&) = delete;

    bool exists() const { return location_ >= 0; }
    std::uint32_t location() const { return std::uint32_t(location_); }

private:
    std::int32_t location_;
    bool saved_;
};

} // namespace Kyed::Effect
