/*
 * Exercises the walks over a node graph: visiting in pre-order and post-order, dependency queries,
 * change stamps, initialisation and deletion. Each test builds a small graph whose nodes feed from
 * one another, runs a walk from one node towards its sources, and compares the labels, stamps or
 * deletions it leaves behind. Link nodes take part as sources too, and a walk either stops at them
 * or goes on to their target. Cycles, shared sources and null starts are covered because a plain
 * recursive walk would loop, repeat work or crash there.
 */
#include "tests/effect/core/node_test_support.h"

#include "base/allocation.h"
#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/link_nodes.h"
#include "effect/core/graph/node_registry.h"

#include <gtest/gtest.h>

#include <map>

namespace graph_walks_test {

using namespace NodeTest;
using Log = std::vector<std::string>;

namespace {

// Nodes made on the heap and deleted at the end unless a test deletes them itself.
class Graph {
public:
    // The nodes are deleted in the destructor body, so the log they point to and the registry that
    // made the links are both still alive at that moment.
    ~Graph() {
        for (Node* node : owned_)
            delete node;
    }
    DrawNode* add(const char* label) {
        auto* node = new DrawNode(label, &log);
        owned_.push_back(node);
        return node;
    }
    // The registry is built on the first call, so graphs without links skip the registration. The
    // link leaves its unique_ptr and joins owned_, which then deletes it like any other node.
    Node* addLink() {
        if (!registry_) {
            registry_ = std::make_unique<NodeRegistry>();
            registerLinkNodes(*registry_);
        }
        Node* link = registry_->create("link.draw").release();
        owned_.push_back(link);
        return link;
    }
    // The graph deletes nothing more itself.
    void release() { owned_.clear(); }

    Log log;

private:
    std::vector<Node*> owned_;
    std::unique_ptr<NodeRegistry> registry_;
};

// The label is recorded before the stop question is answered, so the node that stops the walk is
// the last entry. Without stopAt the handler answers false each time and the walk runs to its end.
Log visitOrder(Node* start, bool resolveLinks, const char* stopAt = nullptr) {
    Log order;
    visit(
        start,
        [&](Node* node) {
            order.push_back(node->label());
            // order.back() is a std::string, so this compares the text and not the pointers.
            return stopAt != nullptr && order.back() == stopAt;
        },
        resolveLinks);
    return order;
}

Log postOrder(Node* start, bool resolveLinks) {
    Log order;
    visitPostOrder(
        start,
        [&](Node* node) {
            order.push_back(node->label());
            return false;
        },
        resolveLinks);
    return order;
}

// root feeds from a and b, both feed from shared (a diamond), and b also from leaf.
struct Diamond {
    explicit Diamond(Graph& graph)
        : root(graph.add("root")), a(graph.add("a")), b(graph.add("b")),
          shared(graph.add("shared")), leaf(graph.add("leaf")) {
        // The order of these calls fixes the order of the sources, and the expected logs depend on
        // it: a before b, and shared before leaf.
        root->feedFrom(a);
        root->feedFrom(b);
        a->feedFrom(shared);
        b->feedFrom(shared);
        b->feedFrom(leaf);
    }
    DrawNode *root, *a, *b, *shared, *leaf;
};

TEST(Visit, WalksPreOrderOncePerPath) {
    Graph graph;
    Diamond d(graph);
    // The plain visit keeps no record of visited nodes: shared is reached through a and again
    // through b, so it appears twice.
    EXPECT_EQ(visitOrder(d.root, false), (Log{"root", "a", "shared", "b", "shared", "leaf"}));
    EXPECT_EQ(postOrder(d.root, false), (Log{"shared", "a", "shared", "leaf", "b", "root"}));
}

TEST(Visit, StopsAtTheFirstTrueAnswer) {
    Graph graph;
    Diamond d(graph);
    // The walk goes root, a, shared and stops there, so b and the second path to shared are not
    // reached.
    EXPECT_EQ(visitOrder(d.root, false, "shared"), (Log{"root", "a", "shared"}));
    Log order;
    // In post-order the sources answer first: shared says false, a says true, and the walk ends
    // before b and root. The true answer is also the return value.
    const bool stopped = visitPostOrder(
        d.root,
        [&](Node* node) {
            order.push_back(node->label());
            return order.back() == "a";
        },
        false);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(order, (Log{"shared", "a"}));
    EXPECT_FALSE(visit(
        d.root, [](Node*) { return false; }, false));
}

TEST(Visit, EmptySinksAndNullStartsEndTheirBranch) {
    Graph graph;
    DrawNode* root = graph.add("root");
    root->in().addSink();
    root->feedFrom(graph.add("x"));
    // The handler calls label() on what it is given, so an empty sink must be skipped and not
    // passed on as null.
    EXPECT_EQ(visitOrder(root, false), (Log{"root", "x"}));
    EXPECT_EQ(visitOrder(nullptr, true), Log{});
    EXPECT_EQ(postOrder(nullptr, true), Log{});
}

TEST(Visit, ResolvingLinksTheHandlerNeverSeesALink) {
    Graph graph;
    DrawNode* root = graph.add("root");
    Node* outer = graph.addLink();
    Node* inner = graph.addLink();
    DrawNode* target = graph.add("target");
    target->feedFrom(graph.add("below"));
    // The links form a chain, outer to inner to target, so resolving has to repeat until it meets
    // a node that is not a link.
    ASSERT_TRUE(inner->setLink(target));
    ASSERT_TRUE(outer->setLink(inner));
    root->feedFrom(outer);
    root->feedFrom(graph.addLink()); // a link without a target
    // The second link resolves to nothing, so its branch adds no entry.
    EXPECT_EQ(visitOrder(root, true), (Log{"root", "target", "below"}));
    // Without resolving, a link is an ordinary node with no inputs. Both links are logged by their
    // label and the walk does not reach target.
    EXPECT_EQ(visitOrder(root, false), (Log{"root", "link", "link"}));
    EXPECT_EQ(postOrder(root, true), (Log{"below", "target", "root"}));
    EXPECT_EQ(resolveLink(outer), target);
    EXPECT_EQ(resolveLink(target), target);
    EXPECT_EQ(resolveLink(nullptr), nullptr);
}

// setLink accepts links that lead back to themselves, so resolving must notice the loop and answer
// null instead of following it forever. The shortest loop is a link set to itself.
TEST(Visit, ALinkCycleEndsWithoutANode) {
    Graph graph;
    Node* first = graph.addLink();
    Node* second = graph.addLink();
    Node* third = graph.addLink();
    ASSERT_TRUE(first->setLink(second));
    ASSERT_TRUE(second->setLink(third));
    ASSERT_TRUE(third->setLink(first));
    EXPECT_EQ(resolveLink(first), nullptr);
    EXPECT_EQ(visitOrder(first, true), Log{});
    Node* self = graph.addLink();
    ASSERT_TRUE(self->setLink(self));
    EXPECT_EQ(resolveLink(self), nullptr);
}

TEST(DependsOn, FollowsInputsAndOptionallyLinks) {
    Graph graph;
    Diamond d(graph);
    Node* link = graph.addLink();
    DrawNode* beyond = graph.add("beyond");
    ASSERT_TRUE(link->setLink(beyond));
    d.leaf->feedFrom(link);

    // A node counts as depending on itself, even with no connection leading back to it.
    EXPECT_TRUE(dependsOn(d.root, d.root, false));
    EXPECT_TRUE(dependsOn(d.root, d.shared, false));
    EXPECT_TRUE(dependsOn(d.root, link, false));
    // The path root, b, leaf, link ends at the link when links are not followed, so the link is
    // found but its target is not.
    EXPECT_FALSE(dependsOn(d.root, beyond, false));
    EXPECT_TRUE(dependsOn(d.root, beyond, true));
    // Dependency runs only from consumer to source: root feeds from shared, not the other way
    // round.
    EXPECT_FALSE(dependsOn(d.shared, d.root, true));
    EXPECT_FALSE(dependsOn(d.root, nullptr, true));
    EXPECT_FALSE(dependsOn(nullptr, d.root, true));
}

TEST(DependsOn, TheCycleTestOfSettingALink) {
    Graph graph;
    DrawNode* consumer = graph.add("consumer");
    Node* link = graph.addLink();
    consumer->feedFrom(link);
    // Linking to the consumer would close a loop: the link is reachable from the target.
    EXPECT_TRUE(dependsOn(consumer, link, true));
    DrawNode* elsewhere = graph.add("elsewhere");
    // Nothing leads from elsewhere to the link, so making it the target would close no loop.
    EXPECT_FALSE(dependsOn(elsewhere, link, true));
}

TEST(GraphWalks, ConnectionCyclesEnd) {
    // With the clock pinned, the nodes all start with stamp 50, which makes the comparisons below
    // exact.
    PinnedClock clock(50);
    Graph graph;
    DrawNode* a = graph.add("a");
    DrawNode* b = graph.add("b");
    DrawNode* c = graph.add("c");
    a->feedFrom(b);
    b->feedFrom(c);
    c->feedFrom(a);
    EXPECT_TRUE(dependsOn(a, c, true));
    DrawNode outside("outside");
    // A negative answer needs the whole cycle to be searched, so this call returns only if the
    // walk remembers where it has been.
    EXPECT_FALSE(dependsOn(a, &outside, true));
    // The stamp must be strictly newer: 50 is not after 50.
    EXPECT_FALSE(modifiedSince(a, a->changeStamp()));
    setGraphStamp(a, 5);
    EXPECT_EQ(c->changeStamp(), 5u);
    initGraph(a);
    // The walk descends a, b, c and finds a already under way, so c finishes first and a last.
    EXPECT_EQ(graph.log, (Log{"c:init", "b:init", "a:init"}));
    // Ownership passes to deleteGraph here; otherwise the destructor of Graph would delete the
    // three nodes a second time.
    graph.release();
    deleteGraph(a); // each of the three once
}

TEST(ModifiedSince, LooksUpstreamAndThroughLinks) {
    PinnedClock clock(100);
    Graph graph;
    Diamond d(graph);
    Node* link = graph.addLink();
    DrawNode* beyond = graph.add("beyond");
    ASSERT_TRUE(link->setLink(beyond));
    d.leaf->feedFrom(link);

    EXPECT_FALSE(modifiedSince(d.root, d.root->changeStamp()));
    EXPECT_FALSE(modifiedSince(nullptr, 0));
    // beyond lies behind root, b, leaf and the link. Its stamp of 101 is newer than 100 but not
    // newer than 101.
    beyond->setChangeStamp(101);
    EXPECT_TRUE(modifiedSince(d.root, 100));
    EXPECT_FALSE(modifiedSince(d.root, 101));
    // Stamps compare as unsigned 64-bit values.
    d.shared->setChangeStamp(0xFFFFFFFFFFFFFFFFull);
    // Read as a signed number the stamp of shared would be -1 and look older than the limit.
    EXPECT_TRUE(modifiedSince(d.root, 0x7FFFFFFFFFFFFFFFull));
    // shared is not upstream of leaf. The newest stamp leaf can reach is the 101 of beyond.
    EXPECT_FALSE(modifiedSince(d.leaf, 101));
}

// A walk kept from call to call: it answers as the free functions over a graph larger than its
// first buffers, shared sources and a cycle included, and once grown it allocates nothing.
TEST(GraphWalk, AnswersAsTheFreeWalksAndAllocatesNothingOnceGrown) {
    PinnedClock clock(100);
    Graph graph;
    std::vector<DrawNode*> chain{graph.add("first")};
    // Each node feeds from the next two, so the number of paths grows like the Fibonacci numbers.
    // A walk that repeated shared sources would not finish in reasonable time.
    for (int i = 1; i < 100; ++i) {
        chain.push_back(graph.add("chain"));
        chain[i - 1]->feedFrom(chain[i]);
        if (i >= 2)
            chain[i - 2]->feedFrom(chain[i]);
    }
    // Closes a cycle over the nodes 90 to 99 without making any earlier node reachable from them.
    chain.back()->feedFrom(chain[90]);
    DrawNode outside("outside");

    GraphWalk walk;
    // The first round lets the walk grow its buffers; the second repeats the same questions and
    // must allocate nothing.
    for (int round = 0; round < 2; ++round) {
        const std::uint64_t before = totalAllocationCount();
        EXPECT_TRUE(walk.dependsOn(chain[0], chain[99], true));
        EXPECT_FALSE(walk.dependsOn(chain[1], chain[0], true));
        EXPECT_FALSE(walk.dependsOn(chain[0], &outside, true));
        EXPECT_FALSE(walk.modifiedSince(chain[0], 100));
        chain[77]->setChangeStamp(101);
        EXPECT_TRUE(walk.modifiedSince(chain[0], 100));
        // Node 80 reaches only nodes after it, so the new stamp on node 77 does not count.
        EXPECT_FALSE(walk.modifiedSince(chain[80], 100));
        const std::uint64_t allocated = totalAllocationCount() - before;
        // The free function is asked after the count is taken, so its own allocations stay out of
        // the figure.
        EXPECT_TRUE(modifiedSince(chain[0], 100));
        // Puts the stamp back so that the second round starts from the same state as the first.
        chain[77]->setChangeStamp(100);
        if (round == 1) {
            EXPECT_EQ(allocated, 0u);
        }
    }
    walk.setGraphStamp(chain[60], 7);
    EXPECT_EQ(chain[99]->changeStamp(), 7u);
    // Node 59 feeds from node 60 and is therefore downstream of the start, where stamping does not
    // go.
    EXPECT_EQ(chain[59]->changeStamp(), 100u);
}

TEST(SetGraphStamp, StampsEveryReachableNodeThroughLinks) {
    Graph graph;
    Diamond d(graph);
    Node* link = graph.addLink();
    DrawNode* beyond = graph.add("beyond");
    DrawNode* unrelated = graph.add("unrelated");
    unrelated->setChangeStamp(1);
    ASSERT_TRUE(link->setLink(beyond));
    d.leaf->feedFrom(link);
    setGraphStamp(d.root, 777);
    // The link gets the stamp as well as its target. The casts give the list a single element
    // type, since the link is a Node pointer and the others are DrawNode pointers.
    for (Node* node : {static_cast<Node*>(d.root), static_cast<Node*>(d.a), static_cast<Node*>(d.b),
                       static_cast<Node*>(d.shared), static_cast<Node*>(d.leaf), link,
                       static_cast<Node*>(beyond)})
        EXPECT_EQ(node->changeStamp(), 777u) << node->label();
    EXPECT_EQ(unrelated->changeStamp(), 1u);
    setGraphStamp(nullptr, 1);
}

TEST(InitGraph, InitialisesEveryNodeOnceSourcesFirst) {
    Graph graph;
    Diamond d(graph);
    Node* link = graph.addLink();
    DrawNode* beyond = graph.add("beyond");
    ASSERT_TRUE(link->setLink(beyond));
    d.leaf->feedFrom(link);
    initGraph(d.root);
    EXPECT_EQ(graph.log,
              (Log{"shared:init", "a:init", "beyond:init", "leaf:init", "b:init", "root:init"}));
    EXPECT_FALSE(link->isInitialised()); // the handler sees the target, not the link
    initGraph(d.root);
    // Nodes already initialised are passed over, so the log keeps its six entries.
    EXPECT_EQ(graph.log.size(), 6u);
}

// A node that records its deletion.
class Tracked : public DrawNode {
public:
    Tracked(const char* label, std::map<std::string, int>& deleted)
        : DrawNode(label), deleted_(deleted) {}
    // label() still answers here, because the DrawNode part is destroyed after this body. The map
    // belongs to the test and has to outlive the node.
    ~Tracked() override { ++deleted_[label()]; }

private:
    std::map<std::string, int>& deleted_;
};

TEST(DeleteGraph, DeletesEveryNodeOfADiamondOnce) {
    std::map<std::string, int> deleted;
    auto* root = new Tracked("root", deleted);
    auto* a = new Tracked("a", deleted);
    auto* b = new Tracked("b", deleted);
    auto* shared = new Tracked("shared", deleted);
    // shared can be reached along four paths: directly, through a, through b, and through b and
    // then a. Deleting once per path would free it repeatedly.
    root->feedFrom(a);
    root->feedFrom(b);
    root->feedFrom(shared);
    a->feedFrom(shared);
    b->feedFrom(shared);
    b->feedFrom(a);
    deleteGraph(root);
    const std::map<std::string, int> once{{"root", 1}, {"a", 1}, {"b", 1}, {"shared", 1}};
    // Comparing whole maps also catches a node that was not deleted, since its key would be
    // missing.
    EXPECT_EQ(deleted, once);
    deleteGraph(nullptr);
}

TEST(DeleteGraph, DoesNotFollowLinks) {
    std::map<std::string, int> deleted;
    Graph graph;
    auto* root = new Tracked("root", deleted);
    Node* link = graph.addLink();
    auto* target = new Tracked("target", deleted);
    ASSERT_TRUE(link->setLink(target));
    root->feedFrom(link);
    // The link is an input of root and goes with it, so graph has to let go of it first.
    graph.release();
    deleteGraph(root);
    EXPECT_EQ(deleted, (std::map<std::string, int>{{"root", 1}}));
    // The target was only linked and not connected, so it survives and the test deletes it.
    delete target;
}

} // namespace

} // namespace graph_walks_test
