#pragma once
// The load and store nodes, which move textures between effects through the named texture
// storage (texture_storage.h). A store node publishes the texture of the node on its input, under
// that node and under its `textureName`, each time it is drawn, and draws nothing itself. A load
// node is a texture source that looks a texture up whenever it is asked: by the target of the link
// on its input, else by its name. A load node in one effect whose input is a link to a texture
// node of another thus hands out what that effect's store node captured from the node, without
// drawing the node again.
//
// There is a pair per texture kind (1D, 2D, 3D, cube map), a pair for any texture, all saved
// under their dashed keys ("load-texture-Cube"), and a pair for the scene frame-buffer stream: its
// store node is a scene source that publishes when a scene consumer draws it, asking its input
// for the frame buffer rendered with that consumer's scene state.
//
// An entry never outlives the node it is keyed by: a store node withdraws its entries when its
// input is disconnected and when it is destroyed (a graph deletes a node's sources before the
// node, with nothing made in between), and, unless it is `persistent`, when it is deactivated. A
// withdrawn name goes whoever published it last.

#include "effect/core/graph/frame_history.h"
#include "effect/core/graph/kept_node_state.h"
#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/streams/draw_source.h"
#include "effect/core/streams/scene_fbo_source.h"
#include "effect/core/streams/scene_source.h"
#include "effect/core/streams/texture_sinks.h"
#include "effect/core/streams/texture_source.h"
#include "effect/nodes/texture/texture_storage.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class NodeRegistry;

struct LoadTextureSlots {
    enum Inputs : std::uint32_t { source };
    enum StaticProps : std::uint32_t { textureName };
};

struct StoreTextureSlots {
    enum Inputs : std::uint32_t { source };
    enum StaticProps : std::uint32_t {
        persistent, // deactivation leaves the entries in the storage
        textureName,
    };
    // 0: a fresh texture at every store; otherwise only while the storage has no entry for the
    // input node or after a property changed.
    enum DynamicProps : std::uint32_t { freeze };
};

using AnyTextureSink = SinkImpl<StreamType_texture, TextureSource>;
using SceneFboSink = SinkImpl<StreamType_scene_fbo, SceneFboSource>;

// A texture source over one input of SinkType (one sink, empty at first) and the name it looks
// up ("" at first).
template <class SourceType, class SinkType>
class LoadTextureBase
    : public NodeImpl<SourceType, InputTypes<SinkType>,
                      StaticPropTypes<StringPropImpl<SlotTag<LoadTextureSlots::textureName>>>,
                      Detail::EmptyTypes<void>>,
      public FrameHistory {
public:
    static constexpr std::uint16_t currentFormatVersion = 1;

    LoadTextureBase();

    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Version 0 records hold no name.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    const char* label() const override { return "load"; }
    // What a store node published before.
    Kind frameHistory() const override { return Kind::reads; }

    // The storage's lookup with the node on the input and the name, at every call.
    std::shared_ptr<Ky::Texture> texture() override;

private:
    TextureStorage storage_;
};

// A node over one input of SinkType (one sink, empty at first) that publishes what that input
// gives: not persistent, no name, freeze 0 at first.
template <class SourceType, class SinkType>
class StoreTextureBase
    : public NodeImpl<SourceType, InputTypes<SinkType>,
                      StaticPropTypes<BoolPropImpl<SlotTag<StoreTextureSlots::persistent>>,
                                      StringPropImpl<SlotTag<StoreTextureSlots::textureName>>>,
                      DynamicPropTypes<IntPropImpl<SlotTag<StoreTextureSlots::freeze>>>>,
      public KeptNodeState,
      public FrameHistory {
public:
    static constexpr std::uint16_t currentFormatVersion = 4;

    StoreTextureBase();
    // Withdraws the entries of the node on the input, persistent or not.
    ~StoreTextureBase() override;

    std::uint16_t formatVersion() const override { return currentFormatVersion; }
    // Records of versions 1 to 3 begin with a flag that, when set, stands for freeze 1; version 2
    // adds persistent, version 3 the name; version 0 holds nothing.
    void readProps(DemoReader& reader, std::uint16_t version) override;
    const char* label() const override { return "store"; }
    // A frozen texture is the one of its first store; the loads of later frames read its entries.
    Kind frameHistory() const override { return Kind::publishes; }
    // Unless persistent, withdraws the entries of the node on the input.
    void releaseResources() override;
    // As releaseResources, which releases nothing else; nothing.
    void blockEnded() override;
    void blockResumed() override {}
    // Withdraws the entries of source, or of the node on the input when source is null.
    void inputDisconnected(Node* source, std::uint32_t input, std::uint32_t sink) override;

protected:
    // Publishes the input's texture (through the scene frame buffer with state, which is then
    // not null) and sets the evaluated flag, unless the input is frozen: freeze is not 0, no
    // property changed and the storage has an entry for the input node, which only sets the flag.
    // Nothing happens without an input, nor while the input is being asked (a cycle through
    // links).
    void store(SceneState* state);

private:
    Node* inputNode() const;
    const std::string& textureName() const;

    TextureStorage storage_;
    bool storing_ = false;
};

// A store node drawn as a draw node: it stores once per frame.
template <class SinkType>
class DrawStoreTextureBase : public StoreTextureBase<DrawSource, SinkType> {
public:
    // Stores unless the node was evaluated in this frame.
    void render() override;
};

class LoadTexture1dNode : public LoadTextureBase<Texture1dSource, Texture1dSink> {
public:
    static constexpr const char* key = "tex.load.1d";
    static constexpr const char* olderKeys[] = {"load-texture-1d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class LoadTexture2dNode : public LoadTextureBase<Texture2dSource, Texture2dSink> {
public:
    static constexpr const char* key = "tex.load.2d";
    static constexpr const char* olderKeys[] = {"load-texture-2d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class LoadTexture3dNode : public LoadTextureBase<Texture3dSource, Texture3dSink> {
public:
    static constexpr const char* key = "tex.load.3d";
    static constexpr const char* olderKeys[] = {"load-texture-3d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class LoadTextureCubeNode : public LoadTextureBase<TextureCubeSource, TextureCubeSink> {
public:
    static constexpr const char* key = "tex.load.Cube";
    static constexpr const char* olderKeys[] = {"load-texture-Cube"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class LoadTextureNode : public LoadTextureBase<TextureSource, AnyTextureSink> {
public:
    static constexpr const char* key = "tex.load";
    static constexpr const char* olderKeys[] = {"load-texture"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class StoreTexture1dNode : public DrawStoreTextureBase<Texture1dSink> {
public:
    static constexpr const char* key = "tex.store.1d";
    static constexpr const char* olderKeys[] = {"store-texture-1d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class StoreTexture2dNode : public DrawStoreTextureBase<Texture2dSink> {
public:
    static constexpr const char* key = "tex.store.2d";
    static constexpr const char* olderKeys[] = {"store-texture-2d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class StoreTexture3dNode : public DrawStoreTextureBase<Texture3dSink> {
public:
    static constexpr const char* key = "tex.store.3d";
    static constexpr const char* olderKeys[] = {"store-texture-3d"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class StoreTextureCubeNode : public DrawStoreTextureBase<TextureCubeSink> {
public:
    static constexpr const char* key = "tex.store.Cube";
    static constexpr const char* olderKeys[] = {"store-texture-Cube"};
    const char* typeKey() const override { return olderKeys[0]; }
};

class StoreTextureNode : public DrawStoreTextureBase<AnyTextureSink> {
public:
    static constexpr const char* key = "tex.store";
    static constexpr const char* olderKeys[] = {"store-texture"};
    const char* typeKey() const override { return olderKeys[0]; }
};

// A 2D texture source over a scene frame-buffer input; it hands out the texture only, never the
// frame buffer behind it.
class LoadSceneFboNode : public LoadTextureBase<Texture2dSource, SceneFboSink> {
public:
    static constexpr const char* key = "load.scenefbo";
    const char* typeKey() const override { return key; }
};

// A scene source that contributes nothing to the scene it is drawn in: drawn as a draw node it
// does nothing; drawn in a scene it stores at every call, the input rendering with the
// consumer's state.
class StoreSceneFboNode : public StoreTextureBase<SceneSource, SceneFboSink> {
public:
    static constexpr const char* key = "store.scenefbo";
    const char* typeKey() const override { return key; }
    void drawScene(SceneState& state) override;
};

// Registers the twelve classes, for each pair the older keys first (the store node's, then the
// load node's), then the keys: the pair for any texture, the scene frame-buffer pair (no older
// keys), then the 1D, 2D, 3D and cube-map pairs; all outside the category tree.
void registerLoadStoreTextureNodes(NodeRegistry& registry);

} // namespace Kyed::Effect
