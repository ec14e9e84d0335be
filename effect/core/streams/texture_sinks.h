#pragma once
// The sinks of one texture kind: a texture sink that takes only a source of its kind. Its input
// answers the kind's tag.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/texture_source.h"

namespace Kyed::Effect {

template <class KindSource>
class TextureKindSink : public SinkImpl<StreamType_texture, TextureSource> {
public:
    static StreamType staticStreamType() { return KindSource::staticStreamType(); }

    bool canAttach(Node* node) const override {
        return source_ == nullptr && dynamic_cast<KindSource*>(node) != nullptr;
    }
    // The kind is tested here as well: whatever path reaches the sink, its source is always of
    // its kind, so kindSource is safe.
    bool attach(Node* node) override {
        if (!canAttach(node))
            return false;
        source_ = dynamic_cast<KindSource*>(node);
        return true;
    }

    // The source as its kind's Source type, or null.
    KindSource* kindSource() const { return static_cast<KindSource*>(source_); }
};

class Texture1dSink : public TextureKindSink<Texture1dSource> {};
class Texture2dSink : public TextureKindSink<Texture2dSource> {};
class Texture3dSink : public TextureKindSink<Texture3dSource> {};
class TextureCubeSink : public TextureKindSink<TextureCubeSource> {};

} // namespace Kyed::Effect
