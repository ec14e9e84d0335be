// The load and store nodes on a context: an "fbo" cleared red and stored by the nodes of one
// effect reads back red through the "tex.load.2d" of another, found by name or through a link to
// the "fbo", while the storing effect is drawn and after it has ended.

#include "target_test_support.h"

#include "effect/core/graph/node_registry.h"
#include "effect/nodes/all/register_all_nodes.h"
#include "effect/nodes/texture/fbo_nodes.h"
#include "effect/nodes/texture/load_store_texture_nodes.h"
#include "tests/support/gl_render_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace load_store_gl_test {

using namespace TargetTest;

namespace {

class LoadStoreGl : public KyTest::GlRenderTest {
protected:
    // Registered once the context exists: some families register only under features that are
    // read from it.
    void SetUp() override {
        KyTest::GlRenderTest::SetUp();
        registerAllNodes(registry_);
    }

    std::unique_ptr<Node> make(const char* key) { return registry_.create(key); }

private:
    NodeRegistry registry_;
};

TEST_F(LoadStoreGl, AStoredRedFboReadsBackRedThroughALoadOfAnotherEffect) {
    struct Case {
        bool throughLink;
        bool storingEffectEnded; // its nodes deactivated, the store node persistent
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.throughLink ? "link" : "name") +
                     (c.storingEffectEnded ? ", ended" : ""));
        // The storing effect: "tex.store.2d" of an "fbo" that a red clear draws into.
        ClearDraw red;
        const auto fbo = make("fbo");
        setBounded(*fbo, FboNodeSlots::width, 16);
        setBounded(*fbo, FboNodeSlots::samples, 0);
        ASSERT_TRUE(connect(*fbo, FboNodeSlots::draw, red));
        const auto store = make("tex.store.2d");
        staticAs<StringProp>(*store, StoreTextureSlots::textureName).setValue("red");
        setSwitch(*store, StoreTextureSlots::persistent, c.storingEffectEnded);
        ASSERT_TRUE(connect(*store, StoreTextureSlots::source, *fbo));
        // The loading effect.
        const auto load = make("tex.load.2d");
        const auto link = make("link.tex.2d");
        if (c.throughLink) {
            ASSERT_TRUE(link->setLink(fbo.get()));
            ASSERT_TRUE(connect(*load, LoadTextureSlots::source, *link));
        } else {
            staticAs<StringProp>(*load, LoadTextureSlots::textureName).setValue("red");
        }
        auto* loaded = dynamic_cast<TextureSource*>(load.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->texture(), nullptr);

        for (Node* node : {fbo.get(), store.get(), load.get()})
            node->setActive(true);
        store->render();
        ASSERT_EQ(red.seen.size(), 1u);
        if (c.storingEffectEnded) {
            fbo->setActive(false);
            store->setActive(false);
        }
        nextFrame({fbo.get(), store.get()});
        const auto texture = loaded->texture();
        ASSERT_NE(texture, nullptr);
        const Rgba seen = texel(*texture, 5, 9);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(seen[i], i == 0 ? 1.0f : 0.0f, 0.01) << "channel " << i;
        EXPECT_EQ(red.seen.size(), 1u); // the load drew nothing again
        load->setActive(false);
    }
}

} // namespace

} // namespace load_store_gl_test
