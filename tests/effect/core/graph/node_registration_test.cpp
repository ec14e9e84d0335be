/*
 * Checks under which keys, and in which order, the registration templates enter node classes into
 * a registry. The small classes declare their keys, and one a requirement, as static members or
 * types; the templates pick these up, and the tests read the result back by creating a node for
 * each key. Comparing the key with the node's own type key shows that older and read-only keys
 * lead to the current class.
 */
#include "tests/effect/core/node_test_support.h"

#include "effect/core/graph/node_registration.h"
#include "gfx/binding/gl_features.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace node_registration_test {

using namespace NodeTest;

namespace {

// A drawing node that answers the key of its class.
template <class Self> class KeyedNode : public DrawNode {
public:
    // Self is still incomplete when this base is instantiated. Naming Self::key inside member
    // bodies works because those are compiled only when used.
    KeyedNode() : DrawNode(Self::key) {}
    explicit KeyedNode(int variant) : DrawNode(Self::key), variant(variant) {}
    const char* typeKey() const override { return Self::key; }
    int variant = 0;
};

class Plain : public KeyedNode<Plain> {
public:
    static constexpr const char* key = "plain";
};

class Renamed : public KeyedNode<Renamed> {
public:
    using KeyedNode::KeyedNode;
    static constexpr const char* key = "renamed";
    // The registry keeps this order, as the expected lists below show.
    static constexpr const char* olderKeys[] = {"renamed-old", "older"};
};

class Versioned : public KeyedNode<Versioned> {
public:
    static constexpr const char* key = "versioned.2";
    // Nodes made under these keys still answer "versioned.2" as their type key.
    static constexpr const char* readOnlyKeys[] = {"versioned.3", "versioned.4"};
};

class NeedsGl21 : public KeyedNode<NeedsGl21> {
public:
    static constexpr const char* key = "needs.gl21";
    using Requirement = Support::GlVersion<2, 1, 0>;
};

Ky::GlFeatures version(Ky::GlVersionNumber number) {
    Ky::GlFeatures features;
    features.version = number;
    return features;
}

// Every key of the registry with the type key of the node its creator makes.
std::vector<std::string> keysAndTypeKeys(const NodeRegistry& registry) {
    std::vector<std::string> result;
    // The text is copied while the temporary node is alive; it is gone at the end of the
    // statement.
    for (const std::string& key : registry.keys())
        result.push_back(key + ">" + registry.create(key)->typeKey());
    return result;
}

void olderKeysFirst(NodeRegistry& registry) {
    // Puts the older keys first, so that "plain" stands between them and "renamed".
    registerOlderNodeKeys<Renamed>(registry);
    registerNodeKeys<Plain, Renamed>(registry);
}

void readOnlyKeysLast(NodeRegistry& registry) {
    registerNodeKeys<Versioned, Plain>(registry);
    registerReadOnlyNodeKeys<Versioned>(registry);
}

TEST(NodeRegistration, RegistersClassesUnderTheirKeysInOrder) {
    struct Case {
        void (*registerClasses)(NodeRegistry&);
        std::vector<std::string> keys; // each with the type key of its node
    };
    const Case cases[] = {
        {&registerNodeClasses<Renamed, Plain>,
         {"renamed>renamed", "renamed-old>renamed", "older>renamed", "plain>plain"}},
        {&olderKeysFirst,
         {"renamed-old>renamed", "older>renamed", "plain>plain", "renamed>renamed"}},
        {&registerOlderKeysFirst<Renamed>,
         {"renamed-old>renamed", "older>renamed", "renamed>renamed"}},
        {&readOnlyKeysLast,
         {"versioned.2>versioned.2", "plain>plain", "versioned.3>versioned.2",
          "versioned.4>versioned.2"}},
    };
    for (const Case& c : cases) {
        // A new registry for each case, since keys left from another case would change the order.
        NodeRegistry registry;
        c.registerClasses(registry);
        EXPECT_EQ(keysAndTypeKeys(registry), c.keys);
    }
}

TEST(NodeRegistration, AGivenCreatorServesEveryKeyOfTheClass) {
    NodeRegistry registry;
    // The bound 7 goes to the constructor inherited from KeyedNode. A key served by a default
    // creator would give variant 0.
    registerNodeClass<Renamed>(registry, std::bind(Kyen::Factory<Renamed>(), 7));
    for (const char* key : {"renamed", "renamed-old", "older"})
        EXPECT_EQ(static_cast<Renamed&>(*registry.create(key)).variant, 7) << key;
}

TEST(NodeRegistration, AClassWithARequirementIsMadeByACheckingCreator) {
    NodeRegistry registry;
    registerNodeClasses<NeedsGl21>(registry);
    {
        // Registering above needed no driver version; the requirement is checked when a node is
        // created. The inner scope ends this override before the next one starts.
        Ky::GlFeatureOverride driver(version({2, 0, 0}));
        try {
            registry.create(NeedsGl21::key);
            FAIL() << "created without OpenGL 2.1";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Missing required features: OpenGL version >= 2.1.0");
        }
    }
    Ky::GlFeatureOverride driver(version({2, 1, 0}));
    EXPECT_NE(registry.create(NeedsGl21::key), nullptr);
}

} // namespace

} // namespace node_registration_test
