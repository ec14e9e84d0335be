#pragma once
// The process-wide table that turns a node type key into a new node, and the category tree of
// keys (a menu of node kinds by path). The node families register their creators through one
// function each; registerAllNodes, which lives above the families, calls them all. The registry
// reaches it through a hook that start-up installs (tests install their own), so that the core
// depends on no family.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kyed::Effect {

class Node;

class NodeRegistry {
public:
    // Makes a new node owned by the caller; may throw (a creator that checks the OpenGL context
    // refuses with std::runtime_error).
    using Creator = std::function<Node*()>;
    // Fills a registry with the creators of every node family.
    using RegisterAllHook = void (*)(NodeRegistry& registry);

    // An entry of the category tree: a key (empty for a folder only) and children; a name can
    // be both.
    struct Category {
        std::string key;
        std::map<std::string, Category> children; // ordered byte-wise
    };

    NodeRegistry();
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;
    ~NodeRegistry();

    // The function that fills new registries. The process-wide registry, when it was made
    // before, is filled by a new hook at once (start-up order does not matter).
    static void setRegisterAllHook(RegisterAllHook hook);
    static RegisterAllHook registerAllHook();

    // The process-wide registry, made and filled through the hook by the first call (safe
    // against concurrent first calls) and destroyed at exit.
    static NodeRegistry& instance();
    // A new registry filled through the hook, owned by the caller.
    static std::unique_ptr<NodeRegistry> make();

    // A new node from the key's creator; null when no creator is registered under the key.
    // Exceptions of the creator pass.
    std::unique_ptr<Node> create(const std::string& key) const;
    bool contains(const std::string& key) const { return creators_.count(key) != 0; }
    std::size_t size() const { return creators_.size(); }
    // Every registered key, in the order of its first registration.
    const std::vector<std::string>& keys() const { return keys_; }

    // Stores the creator under the key; a later registration of a key replaces the earlier and
    // keeps its place among the keys.
    void registerNode(const std::string& key, Creator creator);
    // Puts the key into the category tree under path ("Color/Curve/4 Points"); an empty path
    // does nothing.
    void addToCategory(const std::string& path, const std::string& key);
    // registerNode, then addToCategory.
    void registerInCategory(const std::string& path, const std::string& key, Creator creator);

    // The root of the category tree.
    const std::map<std::string, Category>& categories() const { return categories_; }

private:
    std::unordered_map<std::string, Creator> creators_;
    std::vector<std::string> keys_; // in the order of first registration
    std::map<std::string, Category> categories_;
};

} // namespace Kyed::Effect
