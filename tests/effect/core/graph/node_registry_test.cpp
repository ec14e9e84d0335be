/*
 * Checks the node registry and the creators that refuse to build a node when the OpenGL context
 * lacks something. The registry maps exact keys to creators and keeps a separate tree of category
 * paths; its tests register small counting nodes and look at what create and the tree answer. The
 * support tests put a made-up driver version, extension set or limit in place for one scope, then
 * compare the requirement's verdict and the text of the exception. These overrides, the
 * registration hook and the construction counter outlive a single object, so tests restore or
 * reset them.
 */
#include "tests/effect/core/node_test_support.h"

#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_factory.h"
#include "effect/core/graph/node_registry.h"
#include "effect/core/graph/support_factory.h"
#include "gfx/binding/gl_features.h"

#include <gtest/gtest.h>

#include <functional>

namespace node_registry_test {

using namespace NodeTest;

namespace {

// A node whose constructor counts and takes an optional variant number.
class Counted : public DrawNode {
public:
    explicit Counted(unsigned variant = 0) : DrawNode("counted"), variant(variant) { ++made; }
    unsigned variant;
    // Shared by all tests of the process, so a test that counts must set it to 0 first.
    inline static int made = 0;
};

class Other : public DrawNode {
public:
    Other() : DrawNode("other") {}
};

TEST(NodeRegistry, CreatesByKeyAndAnswersNullForAnUnknownKey) {
    NodeRegistry registry;
    registry.registerNode("counted", Kyen::Factory<Counted>());
    Counted::made = 0;
    auto node = registry.create("counted");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->label(), "counted");
    // Lookups that fail must not run a creator either; the count of 1 at the end covers all four
    // calls.
    EXPECT_EQ(registry.create("Counted"), nullptr); // exact, byte-wise keys
    EXPECT_EQ(registry.create("counted "), nullptr);
    EXPECT_EQ(registry.create(""), nullptr);
    EXPECT_EQ(Counted::made, 1);
}

TEST(NodeRegistry, ALaterRegistrationOfAKeyWins) {
    NodeRegistry registry;
    registry.registerNode("key", Kyen::Factory<Counted>());
    registry.registerNode("key", Kyen::Factory<Other>());
    // The second registration replaces the creator in place instead of adding an entry.
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_STREQ(registry.create("key")->label(), "other");
}

TEST(NodeRegistry, KeysKeepTheOrderOfTheirFirstRegistration) {
    NodeRegistry registry;
    // The repeated "a" and "b" replace their creators but keep their places, giving b, a, c.
    for (const char* key : {"b", "a", "c", "a", "b"})
        registry.registerNode(key, Kyen::Factory<Counted>());
    EXPECT_EQ(registry.keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(registry.size(), 3u);
}

TEST(NodeRegistry, VariantCreatorsPassTheirNumber) {
    NodeRegistry registry;
    // std::bind copies n, so each creator keeps its own number after the loop moves on. 2 to 9
    // gives eight entries.
    for (unsigned n = 2; n <= 9; ++n) {
        registry.registerInCategory("Color/Curve/" + std::to_string(n) + " Points",
                                    "counted." + std::to_string(n),
                                    std::bind(Kyen::Factory<Counted>(), n));
    }
    auto node = registry.create("counted.7");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<Counted&>(*node).variant, 7u);
    const auto& curve = registry.categories().at("Color").children.at("Curve").children;
    ASSERT_EQ(curve.size(), 8u);
    // Entries are sorted as text, which matches the numeric order only for single digits: "10
    // Points" would come before "2 Points".
    EXPECT_EQ(curve.begin()->first, "2 Points");
    EXPECT_EQ(curve.at("9 Points").key, "counted.9");
}

TEST(NodeRegistry, CategoryTree) {
    NodeRegistry registry;
    registry.addToCategory("", "ignored");
    EXPECT_TRUE(registry.categories().empty());

    // The child comes first, so "a" is created on the way without a key of its own; the next call
    // fills that key in and must leave the child in place.
    registry.addToCategory("a/b", "key.b");
    registry.addToCategory("a", "key.a");
    const NodeRegistry::Category& a = registry.categories().at("a");
    EXPECT_EQ(a.key, "key.a");
    EXPECT_EQ(a.children.at("b").key, "key.b");

    registry.addToCategory("a", "key.a2"); // replaces the key, keeps the children
    EXPECT_EQ(registry.categories().at("a").key, "key.a2");
    EXPECT_EQ(registry.categories().at("a").children.size(), 1u);

    registry.addToCategory("a/", "key.empty"); // a path ending in '/' names the empty entry
    EXPECT_EQ(registry.categories().at("a").children.at("").key, "key.empty");

    // Two slashes in a row make an entry with an empty name between them: "x", then "", then "y".
    registry.addToCategory("x//y", "key.y");
    EXPECT_EQ(registry.categories().at("x").children.at("").children.at("y").key, "key.y");

    // Ordered byte-wise: upper case before lower case, bytes above 127 last.
    registry.addToCategory("Z", "z");
    // The two UTF-8 bytes of one letter. Compared as signed characters they would be negative and
    // sort before "Z".
    registry.addToCategory("\xc3\xa4", "umlaut");
    std::vector<std::string> names;
    for (const auto& entry : registry.categories())
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "a", "x", "\xc3\xa4"}));

    // Registering under the empty path leaves the tree unchanged.
    registry.registerInCategory("", "made", Kyen::Factory<Counted>());
    EXPECT_TRUE(registry.contains("made"));
    // The four are "Z", "a", "x" and the non-ASCII one; "made" can be created but has no place in
    // the tree.
    EXPECT_EQ(registry.categories().size(), 4u);
}

TEST(NodeRegistry, CreatorExceptionsPass) {
    NodeRegistry registry;
    // The return type has to be written out, because a lambda that only throws is deduced to
    // return void.
    registry.registerNode("throws", []() -> Node* { throw std::runtime_error("refused"); });
    EXPECT_THROW(registry.create("throws"), std::runtime_error);
}

void fillForTest(NodeRegistry& registry) {
    registry.registerNode("from.hook", Kyen::Factory<Counted>());
}

TEST(NodeRegistry, MakeFillsThroughTheHook) {
    // The hook is process-wide, so the former one is kept and put back at the end for whatever
    // calls make later.
    const auto previous = NodeRegistry::registerAllHook();
    NodeRegistry::setRegisterAllHook(&fillForTest);
    auto made = NodeRegistry::make();
    EXPECT_TRUE(made->contains("from.hook"));
    NodeRegistry::setRegisterAllHook(nullptr);
    // Without a hook, make still answers a registry, just an empty one.
    EXPECT_EQ(NodeRegistry::make()->size(), 0u);
    NodeRegistry::setRegisterAllHook(previous);
}

TEST(NodeRegistry, TheLinkKeys) {
    NodeRegistry registry;
    registerLinkNodes(registry);
    // Adding or removing a link key changes this number.
    EXPECT_EQ(registry.size(), 35u);
    EXPECT_TRUE(registry.categories().empty());
    auto shader = registry.create("link-shader");
    auto program = registry.create("link-program");
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(program, nullptr);
    // Both older keys lead to the one class that now stands for shader and program links, so the
    // type key differs from the key asked for.
    EXPECT_STREQ(shader->typeKey(), "link.shader.program");
    EXPECT_STREQ(program->typeKey(), "link.shader.program");
    auto texture = registry.create("link.tex");
    auto oldTexture = registry.create("link-tex");
    EXPECT_STREQ(texture->typeKey(), "link.tex");
    EXPECT_STREQ(oldTexture->typeKey(), "link.tex");
    // Each create call makes a node of its own, even when two keys share a class.
    EXPECT_NE(texture, oldTexture);
}

// ---- Creators that check the OpenGL context ----

Ky::GlFeatures features(Ky::GlVersionNumber version, std::initializer_list<unsigned> extensions) {
    // Extensions not listed keep the state a new GlFeatures gives them.
    Ky::GlFeatures result;
    result.version = version;
    for (unsigned feature : extensions)
        result.extensions[feature] = true;
    return result;
}

using Gl21 = Support::GlVersion<2, 1, 0>;
using Fbo = Support::GlExtension<Ky::GlExtension::ExtFramebufferObject>;
using Float = Support::GlExtension<Ky::GlExtension::ArbTextureFloat>;
using Instanced = Support::GlExtension<Ky::GlExtension::ArbInstancedArrays>;

// Gives the exception's text, or the empty string if the node was made. The creator hands over a
// raw pointer, so the unique_ptr deletes the node at once; exceptions other than
// std::runtime_error pass through.
std::string refusal(const std::function<Node*()>& creator) {
    try {
        std::unique_ptr<Node> node(creator());
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(SupportFactory, RequirementTexts) {
    EXPECT_EQ(Gl21::text(), "OpenGL version >= 2.1.0");
    EXPECT_EQ((Support::GlVersion<3, 0, 12>::text()), "OpenGL version >= 3.0.12");
    EXPECT_EQ(Fbo::text(), "GL_EXT_framebuffer_object");
    EXPECT_EQ(Float::text(), "GL_ARB_texture_float");
    EXPECT_EQ(Instanced::text(), "GL_ARB_instanced_arrays");
    // A group is put in parentheses even with a single part, and a nested group keeps its own, as
    // in the last check.
    EXPECT_EQ((Support::And<Gl21>::text()), "(OpenGL version >= 2.1.0)");
    EXPECT_EQ((Support::And<Gl21, Fbo, Float>::text()),
              "(OpenGL version >= 2.1.0 AND GL_EXT_framebuffer_object AND GL_ARB_texture_float)");
    EXPECT_EQ((Support::And<Fbo, Support::Or<Gl21, Float>>::text()),
              "(GL_EXT_framebuffer_object AND (OpenGL version >= 2.1.0 OR GL_ARB_texture_float))");
}

TEST(SupportFactory, AnOrIsMetByAnyOfItsParts) {
    using Either = Support::Or<Gl21, Float>;
    struct Case {
        Ky::GlVersionNumber version;
        bool withFloat;
        bool met;
    };
    // In turn: only the version is enough, only the extension, both, and neither.
    const Case cases[] = {{{2, 1, 0}, false, true},
                          {{1, 4, 0}, true, true},
                          {{2, 1, 0}, true, true},
                          {{2, 0, 0}, false, false}};
    for (const Case& c : cases) {
        // Bare braces cannot be operands of ?:, so both branches spell out the list type.
        Ky::GlFeatureOverride driver(
            features(c.version,
                     c.withFloat ? std::initializer_list<unsigned>{Ky::GlExtension::ArbTextureFloat}
                                 : std::initializer_list<unsigned>{}));
        EXPECT_EQ(Either::met(), c.met)
            << c.version.major << "." << c.version.minor << " " << c.withFloat;
    }
}

TEST(SupportFactory, RefusesWithTheWholeRequirement) {
    using Creator = Support::Factory<Counted, Support::And<Gl21, Fbo, Float>>;
    {
        // Only the float texture extension is missing, yet the message names the whole
        // requirement, not just the unmet part.
        Ky::GlFeatureOverride driver(features({2, 1, 0}, {Ky::GlExtension::ExtFramebufferObject}));
        EXPECT_EQ(refusal(Creator()), "Missing required features: (OpenGL version >= 2.1.0 AND "
                                      "GL_EXT_framebuffer_object AND GL_ARB_texture_float)");
    }
    {
        Ky::GlFeatureOverride driver(features({2, 0, 0}, {}));
        EXPECT_EQ(refusal(Support::Factory<Counted, Gl21>()),
                  "Missing required features: OpenGL version >= 2.1.0");
        EXPECT_EQ(refusal(Support::Factory<Counted, Instanced>()),
                  "Missing required features: GL_ARB_instanced_arrays");
    }
    {
        Ky::GlFeatureOverride driver(features(
            {4, 5, 0}, {Ky::GlExtension::ExtFramebufferObject, Ky::GlExtension::ArbTextureFloat}));
        // Reset so that the 1 below counts only the construction that follows the passed check.
        Counted::made = 0;
        EXPECT_EQ(refusal(Creator()), "");
        EXPECT_EQ(Counted::made, 1);
    }
}

// While alive, the process-wide limits allow `units` vertex texture image units.
class VertexTextureUnits {
public:
    explicit VertexTextureUnits(unsigned units) {
        // The other limits take the defaults of GlLimits while this object lives, not the values
        // that were in force before.
        limits_.maxVertexTextureImageUnits = units;
        Ky::exchangeGlLimits(limits_);
    }
    // The same call as in the constructor puts the former limits back, which relies on the
    // exchange having left them in limits_. Nested objects must therefore end in reverse order,
    // and a copy would exchange once too often; hence the deleted copy operations.
    ~VertexTextureUnits() { Ky::exchangeGlLimits(limits_); }
    VertexTextureUnits(const VertexTextureUnits&) = delete;
    VertexTextureUnits& operator=(const VertexTextureUnits&) = delete;

private:
    Ky::GlLimits limits_;
};

TEST(SupportFactory, VertexTextureUnitsAreCountedAgainstTheLimit) {
    using Units = GlVertexTextureImageUnits<2>;
    EXPECT_EQ(Units::text(), "Max. vertex texture image units >= 2");
    // 1 and 2 lie on either side of the required number; 0 and 32 are the far ends.
    for (const unsigned units : {0u, 1u, 2u, 32u}) {
        const VertexTextureUnits limit(units);
        EXPECT_EQ(Units::met(), units >= 2) << units;
    }
    using Joined = Support::And<Gl21, Instanced, Units>;
    Ky::GlFeatureOverride driver(features({4, 5, 0}, {Ky::GlExtension::ArbInstancedArrays}));
    // Version 4.5 and the extension satisfy the first two parts, so the refusal comes from the
    // unit count alone.
    const VertexTextureUnits one(1);
    EXPECT_EQ(refusal(Support::Factory<Counted, Joined>()),
              "Missing required features: (OpenGL version >= 2.1.0 AND GL_ARB_instanced_arrays "
              "AND Max. vertex texture image units >= 2)");
}

TEST(SupportFactory, VersionsCompareLexicographically) {
    struct Case {
        Ky::GlVersionNumber version;
        bool met;
    };
    // The first differing number decides: 3.0.0 passes although its minor number is below 1, while
    // 2.0.9 and 1.9.9 fail in spite of their high later numbers.
    const Case cases[] = {{{2, 1, 0}, true}, {{2, 0, 9}, false}, {{1, 9, 9}, false},
                          {{3, 0, 0}, true}, {{2, 1, 1}, true},  {{2, 2, 0}, true},
                          {{0, 0, 0}, false}};
    for (const Case& c : cases) {
        Ky::GlFeatureOverride driver(features(c.version, {}));
        EXPECT_EQ(Gl21::met(), c.met)
            << c.version.major << "." << c.version.minor << "." << c.version.release;
    }
}

TEST(SupportFactory, RegisteredCreatorsRefuseThroughCreate) {
    NodeRegistry registry;
    registry.registerNode("needs.gl21", Support::Factory<Counted, Gl21>());
    // The bound 4 must reach the constructor through the checking creator, just as with a plain
    // factory.
    registry.registerNode("needs.gl21.variant", std::bind(Support::Factory<Counted, Gl21>(), 4u));
    Ky::GlFeatureOverride driver(features({1, 3, 0}, {}));
    try {
        registry.create("needs.gl21");
        FAIL() << "created without OpenGL 2.1";
    } catch (const std::runtime_error& error) {
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("Missing required features: ", 0), 0u);
    }
    // Changes the active override in place. The creator registered earlier now succeeds, because
    // the requirement is checked anew on each create and not remembered.
    driver.features().version = {2, 1, 0};
    auto node = registry.create("needs.gl21.variant");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<Counted&>(*node).variant, 4u);
}

} // namespace

} // namespace node_registry_test
