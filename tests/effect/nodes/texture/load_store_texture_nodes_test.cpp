// The load and store nodes and their storage without a context, with stand-in sources: the
// storage's lifetime and lookup order, publishing once per frame, freeze, links, withdrawal on
// deactivation, disconnection and destruction, the scene frame-buffer pair, and frames that
// allocate nothing.

#include "load_store_test_support.h"

#include "base/allocation.h"
#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/core/properties/string_property.h"
#include "effect/core/scene/scene_state.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"
#include "effect/nodes/texture/texture_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace load_store_texture_nodes_test {

using namespace LoadStoreTest;

namespace {

using Load = LoadTextureSlots;
using Store = StoreTextureSlots;
using Texture2d = CountingTexture<Texture2dSource>;

// The casts to a reference throw std::bad_cast when the slot holds another kind of property, so a
// wrong slot number ends the test instead of leaving the name unset.
void setText(Node& node, std::uint32_t slot, const std::string& text) {
    dynamic_cast<StringProp&>(*node.staticProp(slot)).setValue(text);
}

// A load node looking up name.
std::unique_ptr<LoadTexture2dNode> loadNamed(const std::string& name) {
    auto node = std::make_unique<LoadTexture2dNode>();
    setText(*node, Load::textureName, name);
    return node;
}

// A store node publishing source under name.
std::unique_ptr<StoreTexture2dNode> storeNamed(Node& source, const std::string& name,
                                               bool persistent = false) {
    // The source is taken by reference and is not owned by the node. The callers declare it before
    // the store, so that it is destroyed after it.
    auto node = std::make_unique<StoreTexture2dNode>();
    setText(*node, Store::textureName, name);
    dynamic_cast<BoolPropBase&>(*node->staticProp(Store::persistent)).setValue(persistent);
    // EXPECT and not ASSERT: an ASSERT leaves with a plain return, which does not compile in a
    // function that returns a value. A refused connection is reported and the node is still handed
    // back.
    EXPECT_TRUE(feed(*node, source));
    return node;
}

// Animates freeze to value, as the frame's evaluation does when the value changes.
void setFreeze(Node& node, std::int32_t value) {
    // The value is written before the node is told, so that whatever the node does on the
    // notification sees the new value. The notification names the property by its address, hence
    // the reference kept here.
    auto& freeze = dynamic_cast<IntPropBase&>(*node.dynamicProp(Store::freeze));
    freeze.setValue(value);
    node.notifyDynamicPropChanged(&freeze);
}

// Starts a new frame for the listed nodes by clearing their evaluated flags. A store whose flag is
// still set returns from render() without asking its source, so a test that leaves this out sees
// no second publication.
void nextFrame(std::initializer_list<Node*> nodes) {
    for (Node* node : nodes)
        node->setEvaluated(false);
}

class LoadStoreNodes : public ::testing::Test {
protected:
    // The link keys must be registered before link() asks the registry for one; every test of this
    // fixture starts with them in place.
    LoadStoreNodes() { registerLinkNodes(links_); }

    // A link of key standing for target.
    std::unique_ptr<Node> link(const char* key, Node& target) {
        auto made = links_.create(key);
        // The link is given a plain pointer to its target, so the target must outlive it. The
        // tests declare the target first for that reason.
        EXPECT_TRUE(made->setLink(&target));
        return made;
    }

private:
    NodeRegistry links_;
};

// Follows the maps through weak pointers, which show when they end without keeping them alive. The
// inner scope decides the lifetime: its end destroys the last holders, and the checks after it
// find nothing left.
TEST_F(LoadStoreNodes, TheFirstNodeMakesBothMapsAndTheLastTakesThemAway) {
    std::weak_ptr<NamedTextureMap> names;
    std::weak_ptr<NodeTextureMap> nodes;
    std::weak_ptr<Ky::Texture> published;
    {
        auto load = loadNamed("picture");
        // The load node is what keeps the maps alive here. The pointer returned by the registry
        // function is a temporary that is gone at the end of the statement, yet names.lock() still
        // succeeds two lines on.
        names = namedTextureRegistry();
        nodes = nodeTextureRegistry();
        EXPECT_TRUE(names.lock()->empty());
        EXPECT_TRUE(nodes.lock()->empty());
        Texture2d source;
        auto store = storeNamed(source, "picture");
        EXPECT_EQ(namedTextureRegistry(), names.lock()); // shared, not made again
        store->render();
        EXPECT_EQ(load->texture(), source.given);
        // A holder that outlives the store node keeps an entry in the maps.
        TextureStorage held;
        // The entry is published under the same node as the store's, but with another name. It is
        // this name that still leads to the texture once the store has gone.
        held.publish(&source, "kept", source.given);
        published = source.given;
        // The source gives up its own pointer, so after the store's reset the maps are the owners
        // left. That published has not expired then shows that the maps own their textures and do
        // not merely point at them.
        source.given.reset();
        store.reset();
        EXPECT_EQ(names.lock()->count("picture"), 0u); // the store node took its entries along
        EXPECT_FALSE(published.expired());
    }
    EXPECT_TRUE(names.expired());
    EXPECT_TRUE(nodes.expired());
    EXPECT_TRUE(published.expired());
    // This load node makes a fresh pair of maps, in which nothing of the earlier pair may turn up.
    EXPECT_EQ(loadNamed("kept")->texture(), nullptr);
}

// Each row sets up one way of connecting the load node and one name to look up, then says which of
// two published textures is found. The rows with a link show that the entry of the link's target
// goes before the name.
TEST_F(LoadStoreNodes, ALookupTakesTheLinkTargetsEntryThenTheName) {
    enum Input { Unconnected, Direct, LinkWithEntry, LinkWithEmptyEntry, LinkWithoutEntry };
    // The order matters: the value is used as an index into the array of expected textures below.
    // ByNode is 1 and picks byNode, ByName is 2 and picks namer.given.
    enum Result { Nothing, ByNode, ByName };
    struct Case {
        Input input;
        const char* name;
        Result expected;
    };
    // Two pairs of rows carry the rule. An entry holding a null texture ends the lookup with
    // nothing, while a target with no entry at all lets it go on to the name. A producer connected
    // directly has an entry too, but it is passed over because the lookup goes by the target of a
    // link.
    const Case cases[] = {
        {Unconnected, "named", ByName},
        {Unconnected, "", Nothing},
        {Unconnected, "other", Nothing},
        {Direct, "named", ByName},
        {Direct, "", Nothing},
        {LinkWithEntry, "named", ByNode},
        {LinkWithEntry, "", ByNode},
        {LinkWithEmptyEntry, "named", Nothing},
        {LinkWithoutEntry, "named", ByName},
        {LinkWithoutEntry, "", Nothing},
    };
    for (const Case& c : cases) {
        // The input is printed as its number, so the row with LinkWithEntry and the name reads 2
        // 'named'.
        SCOPED_TRACE(std::to_string(c.input) + " '" + c.name + "'");
        Texture2d producer, namer;
        TextureStorage storage;
        // A texture of its own, different from producer.given. A load node that asked the producer
        // instead of the storage would return the wrong one and fail.
        const auto byNode = token();
        if (c.input == LinkWithEntry || c.input == Direct)
            storage.publish(&producer, "", byNode);
        if (c.input == LinkWithEmptyEntry)
            storage.publish(&producer, "", nullptr);
        // Published under a second node, so that the name can be found without giving the producer
        // an entry.
        storage.publish(&namer, "named", namer.given);
        auto load = loadNamed(c.name);
        // Declared outside the branches because the link has to be alive when the lookup runs.
        std::unique_ptr<Node> linked;
        if (c.input == Direct) {
            ASSERT_TRUE(feed(*load, producer));
        } else if (c.input != Unconnected) {
            linked = link("link.tex.2d", producer);
            ASSERT_TRUE(feed(*load, *linked));
        }
        const std::shared_ptr<Ky::Texture> expected[] = {nullptr, byNode, namer.given};
        EXPECT_EQ(load->texture(), expected[c.expected]);
    }
}

// Two stores share one name. The name belongs to whichever rendered last, and withdrawing it does
// not ask whose texture it holds at that moment.
TEST_F(LoadStoreNodes, TheLastPublisherWinsAndAWithdrawnNameGoesForBoth) {
    Texture2d first, second;
    auto firstStore = storeNamed(first, "shared");
    auto secondStore = storeNamed(second, "shared");
    auto load = loadNamed("shared");
    EXPECT_EQ(load->texture(), nullptr); // nothing before the first draw
    firstStore->render();
    secondStore->render();
    EXPECT_EQ(load->texture(), second.given);
    // Without clearing both flags the renders below would do nothing, and the second store's
    // texture would stay under the name. The order is then reversed, so the first store is the
    // last to publish.
    nextFrame({firstStore.get(), secondStore.get()});
    secondStore->render();
    firstStore->render();
    EXPECT_EQ(load->texture(), first.given);
    // Activated first so that the next call is a real change from active to inactive.
    secondStore->setActive(true);
    secondStore->setActive(false); // withdraws the name that the first published last
    EXPECT_EQ(load->texture(), nullptr);
    // The second store is inactive and is not rendered. The first brings the name back simply by
    // publishing in its next frame.
    nextFrame({firstStore.get()});
    firstStore->render();
    EXPECT_EQ(load->texture(), first.given);
}

TEST_F(LoadStoreNodes, AStoreNodePublishesOncePerFrameAndItsEmptyTexturesToo) {
    Texture2d source;
    auto store = storeNamed(source, "frame");
    auto load = loadNamed("frame");
    store->render();
    store->render();
    EXPECT_EQ(source.asked, 1);
    EXPECT_TRUE(store->isEvaluated());
    nextFrame({store.get()});
    // A null texture is still published. The old one must not remain visible under the name after
    // the source has stopped giving any.
    source.given = nullptr;
    store->render();
    EXPECT_EQ(source.asked, 2);
    EXPECT_EQ(load->texture(), nullptr);
    // Tells an entry that holds null from a withdrawn one, which would give a count of 0 and the
    // same null from the load node.
    EXPECT_EQ(namedTextureRegistry()->count("frame"), 1u);

    // With no source there is nothing to publish, and the node does not claim to have been
    // evaluated.
    StoreTexture2dNode unconnected;
    unconnected.render();
    EXPECT_FALSE(unconnected.isEvaluated());
}

// The source is asked in the first of the three frames; in the other two the store is marked
// evaluated without asking, so the count stays at 1.
TEST_F(LoadStoreNodes, AFrozenStoreAsksOnceUntilItsPropertiesChange) {
    Texture2d source;
    auto store = storeNamed(source, "frozen");
    setFreeze(*store, 1);
    for (int frame = 0; frame < 3; ++frame) {
        nextFrame({store.get()});
        store->render();
        EXPECT_TRUE(store->isEvaluated());
    }
    EXPECT_EQ(source.asked, 1);
    // Both 1 and 2 freeze the store. It is the notified change that lets one more request through,
    // which brings the count to 2, and the frame after it asks nothing again.
    setFreeze(*store, 2);
    nextFrame({store.get()});
    store->render();
    EXPECT_EQ(source.asked, 2);
    nextFrame({store.get()});
    store->render();
    EXPECT_EQ(source.asked, 2);
}

// A frozen store looks for an existing entry of its input before asking. The first store has
// already made one for the same source, so the second is content with it and its own name stays
// unknown.
TEST_F(LoadStoreNodes, ASecondFrozenStoreOfTheSameInputPublishesNothing) {
    Texture2d source;
    auto first = storeNamed(source, "first");
    auto second = storeNamed(source, "second");
    setFreeze(*second, 1);
    // Setting freeze leaves a change pending, and a pending change makes even a frozen store ask
    // once, as in the test before. It is cleared here so that the freeze alone decides.
    second->setPropsChanged(false);
    first->render();
    second->render();
    EXPECT_EQ(source.asked, 1);
    EXPECT_TRUE(second->isEvaluated());
    EXPECT_EQ(loadNamed("first")->texture(), source.given);
    EXPECT_EQ(loadNamed("second")->texture(), nullptr);
}

TEST_F(LoadStoreNodes, AStoreOnALinkPublishesUnderTheLink) {
    Texture2d source;
    const auto onLink = link("link.tex.2d", source);
    auto store = storeNamed(*onLink, "");
    store->render();
    // A separate storage object sees the store node's entries because the maps are shared.
    TextureStorage storage;
    // The entry is filed under the node directly connected to the store. The link is not followed
    // to its target, so the source itself has no entry.
    EXPECT_TRUE(storage.holds(onLink.get()));
    EXPECT_FALSE(storage.holds(&source));
    // A load through a link to the store node's input finds the capture without a name.
    const auto toLink = link("link.tex.2d", *onLink);
    // The lookup takes one step: toLink stands for onLink, and onLink is the key the store
    // published under.
    LoadTexture2dNode load;
    ASSERT_TRUE(feed(load, *toLink));
    EXPECT_EQ(load.texture(), source.given);
    EXPECT_EQ(source.asked, 1);
}

TEST_F(LoadStoreNodes, AStoreReachedAgainWhileItsInputRendersReturns) {
    Texture2d source;
    auto store = storeNamed(source, "cycle");
    // Set once the store exists, since the callback renders that same store from inside its own
    // request. If the store did not return at once on the inner call, the two would call each
    // other without end.
    source.during = [&] { store->render(); };
    store->render();
    // The counter goes up before the callback runs, so a second request from the inner render
    // would show as 2.
    EXPECT_EQ(source.asked, 1);
    EXPECT_EQ(loadNamed("cycle")->texture(), source.given);
}

// Each ending is checked through both maps: by the name, and by a link to the source, which finds
// the entry filed under the node. Either one left behind would fail.
TEST_F(LoadStoreNodes, EntriesGoWithDeactivationDisconnectionAndDestruction) {
    enum Ending { Deactivated, DeactivatedPersistent, Disconnected, DisconnectedNull, Destroyed };
    struct Case {
        Ending ending;
        bool found; // by the load node afterwards
    };
    const Case cases[] = {{Deactivated, false},
                          {DeactivatedPersistent, true},
                          {Disconnected, false},
                          {DisconnectedNull, false},
                          {Destroyed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        Texture2d source;
        auto store = storeNamed(source, "ending", c.ending == DeactivatedPersistent);
        const auto toSource = link("link.tex.2d", source);
        LoadTexture2dNode byLink;
        ASSERT_TRUE(feed(byLink, *toSource));
        store->setActive(true);
        store->render();
        switch (c.ending) {
        case Deactivated:
        case DeactivatedPersistent:
            store->setActive(false);
            break;
        case Disconnected:
            // The sink is emptied before the node is told, so during the notification the input no
            // longer leads to the source.
            store->input(0)->sink(0)->detach();
            store->notifyInputDisconnected(&source, 0, 0);
            break;
        case DisconnectedNull:
            // The notification may come without the node that was disconnected. The entries must
            // go all the same, so the store cannot depend on this pointer to find them.
            store->notifyInputDisconnected(nullptr, 0, 0);
            break;
        case Destroyed:
            store.reset();
            break;
        }
        // The source still holds its texture here, so a null result means that the entry is gone
        // and not that the texture has ended.
        const std::shared_ptr<Ky::Texture> expected = c.found ? source.given : nullptr;
        EXPECT_EQ(loadNamed("ending")->texture(), expected);
        EXPECT_EQ(byLink.texture(), expected);
    }
}

TEST_F(LoadStoreNodes, ASceneStorePublishesWhenDrawnInASceneWithTheConsumersState) {
    RecordingSceneFbo source;
    StoreSceneFboNode store;
    setText(store, Store::textureName, "scene");
    ASSERT_TRUE(feed(store, source));
    LoadSceneFboNode byName;
    setText(byName, Load::textureName, "scene");
    const auto toSource = link("link.scenefbo", source);
    LoadSceneFboNode byLink;
    ASSERT_TRUE(feed(byLink, *toSource));
    LoadSceneFboNode unnamed;

    // render() passes no scene state, and the source's fbo() needs one, so nothing is asked or
    // published on this path.
    store.render(); // drawn as a draw node
    EXPECT_TRUE(source.states.empty());
    EXPECT_EQ(byName.texture(), nullptr);

    SceneState first, second;
    // Unlike the 2D store, a scene store does not stop at the evaluated flag: the second draw may
    // come with a different state. The states are compared by address, which is why both objects
    // stay alive to the end.
    store.drawScene(first);
    store.drawScene(second); // in the same frame: asked again
    EXPECT_EQ(source.states, (std::vector<const SceneState*>{&first, &second}));
    EXPECT_TRUE(store.isEvaluated());
    EXPECT_EQ(byName.texture(), source.given);
    EXPECT_EQ(byLink.texture(), source.given);
    EXPECT_EQ(unnamed.texture(), nullptr);
    // The load node hands on a texture alone and has no frame buffer to offer.
    EXPECT_EQ(byLink.frameBuffer(), nullptr);
}

// Runs 50 stores and 50 loads for 100 frames after a first one and requires the allocation
// counters to stand still.
TEST_F(LoadStoreNodes, FramesOfStoresAndLoadsAllocateNothing) {
    constexpr int pairs = 50;
    std::vector<std::unique_ptr<Texture2d>> sources;
    std::vector<std::unique_ptr<StoreTexture2dNode>> stores;
    std::vector<std::unique_ptr<Node>> links;
    std::vector<std::unique_ptr<LoadTexture2dNode>> loads;
    for (int i = 0; i < pairs; ++i) {
        sources.push_back(std::make_unique<Texture2d>());
        const std::string name = "texture number " + std::to_string(i); // beyond short strings
        stores.push_back(storeNamed(*sources.back(), name));
        // Even pairs look up by name and odd ones through a link, so both ways of finding an entry
        // are measured, 25 loads each.
        loads.push_back(loadNamed(i % 2 == 0 ? name : ""));
        if (i % 2 != 0) {
            links.push_back(link("link.tex.2d", *sources.back()));
            ASSERT_TRUE(feed(*loads.back(), *links.back()));
        }
    }
    const auto frame = [&] {
        for (auto& store : stores) {
            store->setEvaluated(false);
            store->render();
        }
        bool found = true;
        for (auto& load : loads)
            found = found && load->texture() != nullptr;
        return found;
    };
    // The first frame creates the map entries and may allocate, so it runs before the counters are
    // read.
    ASSERT_TRUE(frame());
    const std::uint64_t before = totalAllocationCount();
    const std::uint64_t live = liveAllocationCount();
    bool found = true;
    // The results are gathered in a bool to keep assertions out of the measured loop. frame()
    // stands on the left of the && so that it runs even after a failed frame.
    for (int k = 0; k < 100; ++k)
        found = frame() && found;
    EXPECT_TRUE(found);
    // The total catches a block that is allocated and freed again within a frame, which the live
    // count would miss.
    EXPECT_EQ(totalAllocationCount(), before);
    EXPECT_EQ(liveAllocationCount(), live);
}

} // namespace

} // namespace load_store_texture_nodes_test
