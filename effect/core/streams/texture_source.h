#pragma once
// The Source types of the texture streams. TextureSource offers a texture of any kind; the four
// kind Sources answer their kind's tag but connect as any texture source does, the kind being
// tested by the texture-kind sinks (texture_sinks.h). Drawn as an effect's output a
// texture source shows a preview of its texture.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>
#include <memory>

namespace Ky {
class FrameBuffer;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class TextureSource
    : public SourceImpl<StreamType_texture, SinkImpl<StreamType_texture, TextureSource>> {
public:
    // The preview of texture; nothing when there is none.
    void render() override;

    virtual std::shared_ptr<Ky::Texture> texture() = 0;
};

class Texture1dSource : public TextureSource {
public:
    static StreamType staticStreamType() { return streamTypeOf<StreamType_texture_1d>(); }
    StreamType streamType() const override { return staticStreamType(); }
};

class Texture2dSource : public TextureSource {
public:
    static StreamType staticStreamType() { return streamTypeOf<StreamType_texture_2d>(); }
    StreamType streamType() const override { return staticStreamType(); }

    // Further textures the node produces; empty by default.
    virtual std::shared_ptr<Ky::Texture> auxTexture(std::uint32_t index);
    // Whether the node renders into a frame buffer of its own; false by default.
    virtual bool hasFrameBuffer();
    // Renders the texture's content; render by default.
    virtual void renderContent();
    // The node's frame buffer; empty by default.
    virtual std::shared_ptr<Ky::FrameBuffer> frameBuffer();
};

class Texture3dSource : public TextureSource {
public:
    static StreamType staticStreamType() { return streamTypeOf<StreamType_texture_3d>(); }
    StreamType streamType() const override { return staticStreamType(); }
};

class TextureCubeSource : public TextureSource {
public:
    static StreamType staticStreamType() { return streamTypeOf<StreamType_texture_cube>(); }
    StreamType streamType() const override { return staticStreamType(); }
};

} // namespace Kyed::Effect
