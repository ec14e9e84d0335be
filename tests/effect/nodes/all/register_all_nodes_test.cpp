#include "effect/core/node.h"
#include "effect/core/node_registry.h"
#include "effect/nodes/all/register_all_nodes.h"

#include <gtest/gtest.h>

using namespace Kyed::Effect;

namespace {

TEST(RegisterAllNodes, RegistersTheBuiltFamilies) {
    NodeRegistry registry;
    registerAllNodes(registry);
    for (const char* key : {"link.tex", "link-tex", "link-color", "link-mesh", "link.tex.Cube"})
        EXPECT_TRUE(registry.contains(key)) << key;
}

TEST(RegisterAllNodes, InstalledItFillsTheProcessRegistry) {
    installAllNodes();
    EXPECT_EQ(NodeRegistry::registerAllHook(), &registerAllNodes);
    NodeRegistry& registry = NodeRegistry::instance();
    EXPECT_EQ(&registry, &NodeRegistry::instance());
    auto link = registry.create("link-tex-2d");
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->typeKey(), "link.tex.2d");
    EXPECT_EQ(registry.create("no such node"), nullptr);
    EXPECT_EQ(NodeRegistry::make()->size(), registry.size());
}

} // namespace
