/*
 * Moves textures from store nodes to load nodes through a storage keyed by source node and name. A
 * draw enters through render or drawScene and reaches store, which asks the input for its texture
 * and publishes it; a load node's texture() later looks it up with the same kind of key.
 * Destruction, release and disconnection withdraw entries, and each needs the source node while it
 * can still be named. The template members are defined here, so a new combination of source and
 * sink needs its own instantiation line near the end.
 */
#include "effect/nodes/texture/load_store_texture_nodes.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node_registration.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/util/target_pass.h"
#include "effect/nodes/texture/target_properties.h"

#include <type_traits>

namespace Kyed::Effect {

namespace {

// The flag of older store records, read and then dropped.
using LegacyFlag = DynamicName<BoolPropBase>;

// The node on the first sink of an input, or null.
template <class Input> Node* sourceOn(Input& input) {
    // The count is checked first because sink 0 can be asked only when the input has one.
    return input.sinkCount() > 0 ? input.typedSink(0).source() : nullptr;
}

} // namespace

// ---- LoadTextureBase ----

template <class SourceType, class SinkType>
LoadTextureBase<SourceType, SinkType>::LoadTextureBase() {
    this->template typedInput<LoadTextureSlots::source>()->configure("", 1, 1, 1);
    this->template typedStaticProp<LoadTextureSlots::textureName>()->init("", "");
}

template <class SourceType, class SinkType>
void LoadTextureBase<SourceType, SinkType>::readProps(DemoReader& reader, std::uint16_t version) {
    // A version 0 record is left unread, and the name keeps its value from the constructor.
    if (version >= 1)
        Node::readProps(reader, version);
}

template <class SourceType, class SinkType>
std::shared_ptr<Ky::Texture> LoadTextureBase<SourceType, SinkType>::texture() {
    // Nothing is cached in the node, so a texture published or withdrawn between two calls counts
    // at the next one. An empty input passes a null node, which leaves the name to decide.
    return storage_.lookup(
        sourceOn(*this->template typedInput<LoadTextureSlots::source>()),
        this->template typedStaticProp<LoadTextureSlots::textureName>()->value());
}

// ---- StoreTextureBase ----

template <class SourceType, class SinkType>
StoreTextureBase<SourceType, SinkType>::StoreTextureBase() {
    using Slots = StoreTextureSlots;
    this->template typedInput<Slots::source>()->configure("", 1, 1, 1);
    this->template typedStaticProp<Slots::persistent>()->init("", false);
    this->template typedStaticProp<Slots::textureName>()->init("", "");
    this->template typedDynamicProp<Slots::freeze>()->init("", 0);
}

template <class SourceType, class SinkType>
StoreTextureBase<SourceType, SinkType>::~StoreTextureBase() {
    // releaseResources would spare persistent entries, so the destructor withdraws directly. With
    // no node on the input there is no key left to withdraw by.
    if (Node* source = inputNode())
        storage_.withdraw(source, textureName());
}

template <class SourceType, class SinkType>
void StoreTextureBase<SourceType, SinkType>::readProps(DemoReader& reader, std::uint16_t version) {
    // From version 4 on, the base class reads the properties; the older layouts are read by hand
    // below.
    if (version >= currentFormatVersion) {
        Node::readProps(reader, version);
        return;
    }
    if (version == 0)
        return;
    using Slots = StoreTextureSlots;
    // Each read takes the next value from the record, so the order below is the record's order. A
    // version 2 record gives the flag, then persistent, and leaves the name as constructed. A set
    // flag turns freeze to 1; a clear one leaves the constructor's 0.
    LegacyFlag frozen;
    frozen.init("", false);
    readEachProp(reader, {&frozen});
    if (frozen.value())
        this->template typedDynamicProp<Slots::freeze>()->setValue(1);
    if (version >= 2)
        readEachProp(reader, {this->template typedStaticProp<Slots::persistent>()});
    if (version >= 3)
        readEachProp(reader, {this->template typedStaticProp<Slots::textureName>()});
}

template <class SourceType, class SinkType>
void StoreTextureBase<SourceType, SinkType>::releaseResources() {
    // Persistent entries outlive deactivation, so load nodes can still find them while this node
    // is inactive.
    if (this->template typedStaticProp<StoreTextureSlots::persistent>()->value())
        return;
    if (Node* source = inputNode())
        storage_.withdraw(source, textureName());
}

template <class SourceType, class SinkType>
void StoreTextureBase<SourceType, SinkType>::blockEnded() {
    releaseResources();
}

template <class SourceType, class SinkType>
void StoreTextureBase<SourceType, SinkType>::inputDisconnected(Node* source, std::uint32_t,
                                                               std::uint32_t) {
    // The caller's node is preferred, as the sink may no longer lead to it. When neither gives a
    // node, nothing is withdrawn.
    if (source == nullptr)
        source = inputNode();
    if (source != nullptr)
        storage_.withdraw(source, textureName());
}

template <class SourceType, class SinkType>
void StoreTextureBase<SourceType, SinkType>::store(SceneState* state) {
    auto& input = *this->template typedInput<StoreTextureSlots::source>();
    // A cycle of links can lead back here while the input is being asked. storing_ ends that inner
    // call before it publishes or sets the evaluated flag, and the outer call carries on.
    if (input.sinkCount() == 0 || storing_)
        return;
    auto* source = input.typedSink(0).typedSource();
    if (source == nullptr)
        return;
    // The storage is asked by node alone, whatever the name. With freeze 1 and no entry yet, the
    // first store publishes; later ones stop here until a property changes or the entry is
    // withdrawn, and then the next store captures anew.
    if (this->template typedDynamicProp<StoreTextureSlots::freeze>()->value() != 0 &&
        !this->propsChanged() && storage_.holds(source)) {
        this->setEvaluated(true);
        return;
    }
    // Cleared before the input is asked, so that a property change made during that call still
    // counts at the next store.
    this->setPropsChanged(false);
    std::shared_ptr<Ky::Texture> texture;
    {
        // The inner block limits the flag to the time the input is being asked; it is down again
        // before the result is published.
        const FlagScope storing(storing_);
        // Chosen at compile time by the sink's source type. Only the frame-buffer branch
        // dereferences state, which is why the draw nodes can pass null.
        if constexpr (std::is_same_v<typename SinkType::Source, SceneFboSource>)
            texture = source->fbo(*state);
        else
            texture = source->texture();
    }
    // Published under the source node, not under this store node, so a load node linked to that
    // source finds it.
    storage_.publish(source, textureName(), texture);
    this->setEvaluated(true);
}

template <class SourceType, class SinkType>
Node* StoreTextureBase<SourceType, SinkType>::inputNode() const {
    return sourceOn(*this->template typedInput<StoreTextureSlots::source>());
}

template <class SourceType, class SinkType>
const std::string& StoreTextureBase<SourceType, SinkType>::textureName() const {
    return this->template typedStaticProp<StoreTextureSlots::textureName>()->value();
}

template <class SinkType> void DrawStoreTextureBase<SinkType>::render() {
    // store sets the evaluated flag, so further draws in the same frame do not ask the input
    // again. A store that found no source leaves the flag unset and is tried again at the next
    // draw.
    if (!this->isEvaluated())
        this->store(nullptr);
}

void StoreSceneFboNode::drawScene(SceneState& state) {
    // The evaluated flag is not checked, since consumers in one frame can bring different states
    // and each needs a rendering with its own.
    store(&state);
}

// The bases of the twelve classes, made here once.
template class LoadTextureBase<Texture1dSource, Texture1dSink>;
template class LoadTextureBase<Texture2dSource, Texture2dSink>;
template class LoadTextureBase<Texture3dSource, Texture3dSink>;
template class LoadTextureBase<TextureCubeSource, TextureCubeSink>;
template class LoadTextureBase<TextureSource, AnyTextureSink>;
template class LoadTextureBase<Texture2dSource, SceneFboSink>;
template class StoreTextureBase<DrawSource, Texture1dSink>;
template class StoreTextureBase<DrawSource, Texture2dSink>;
template class StoreTextureBase<DrawSource, Texture3dSink>;
template class StoreTextureBase<DrawSource, TextureCubeSink>;
template class StoreTextureBase<DrawSource, AnyTextureSink>;
template class StoreTextureBase<SceneSource, SceneFboSink>;
// The scene frame-buffer store node derives from StoreTextureBase directly, so it has no line in
// this group.
template class DrawStoreTextureBase<Texture1dSink>;
template class DrawStoreTextureBase<Texture2dSink>;
template class DrawStoreTextureBase<Texture3dSink>;
template class DrawStoreTextureBase<TextureCubeSink>;
template class DrawStoreTextureBase<AnyTextureSink>;

void registerLoadStoreTextureNodes(NodeRegistry& registry) {
    registerOlderKeysFirst<StoreTextureNode, LoadTextureNode>(registry);
    registerNodeKeys<StoreSceneFboNode, LoadSceneFboNode>(registry);
    registerOlderKeysFirst<StoreTexture1dNode, LoadTexture1dNode>(registry);
    registerOlderKeysFirst<StoreTexture2dNode, LoadTexture2dNode>(registry);
    registerOlderKeysFirst<StoreTexture3dNode, LoadTexture3dNode>(registry);
    registerOlderKeysFirst<StoreTextureCubeNode, LoadTextureCubeNode>(registry);
}

} // namespace Kyed::Effect
