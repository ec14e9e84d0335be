#include "effect/core/graph/node_registry.h"

#include "effect/core/graph/node.h"

namespace Kyed::Effect {

namespace {

// The function that fills new registries (registerAllNodes, installed at start-up).
NodeRegistry::RegisterAllHook fillHook = nullptr;

// The process-wide registry once it is made, and the hook that filled it last (null when none
// has).
NodeRegistry* processRegistry = nullptr;
NodeRegistry::RegisterAllHook processRegistryFilledBy = nullptr;

// The initial bucket count of the creator map.
constexpr std::size_t initialBuckets = 10;

} // namespace

NodeRegistry::NodeRegistry() : creators_(initialBuckets) {}

NodeRegistry::~NodeRegistry() = default;

void NodeRegistry::setRegisterAllHook(RegisterAllHook hook) {
    fillHook = hook;
    // Whether the node families exist must not depend on what ran first at start-up: a
    // process-wide registry made before the hook came is filled by it now.
    if (processRegistry != nullptr && hook != nullptr && processRegistryFilledBy != hook) {
        hook(*processRegistry);
        processRegistryFilledBy = hook;
    }
}

NodeRegistry::RegisterAllHook NodeRegistry::registerAllHook() {
    return fillHook;
}

NodeRegistry& NodeRegistry::instance() {
    static const std::unique_ptr<NodeRegistry> registry = [] {
        std::unique_ptr<NodeRegistry> made = make();
        processRegistryFilledBy = fillHook;
        processRegistry = made.get();
        return made;
    }();
    return *registry;
}

std::unique_ptr<NodeRegistry> NodeRegistry::make() {
    auto registry = std::make_unique<NodeRegistry>();
    if (fillHook != nullptr)
        fillHook(*registry);
    return registry;
}

std::unique_ptr<Node> NodeRegistry::create(const std::string& key) const {
    const auto found = creators_.find(key);
    if (found == creators_.end())
        return nullptr;
    return std::unique_ptr<Node>(found->second());
}

void NodeRegistry::registerNode(const std::string& key, Creator creator) {
    if (creators_.insert_or_assign(key, std::move(creator)).second)
        keys_.push_back(key);
}

void NodeRegistry::addToCategory(const std::string& path, const std::string& key) {
    if (path.empty())
        return;
    std::map<std::string, Category>* level = &categories_;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type slash = path.find('/', begin);
        if (slash == std::string::npos) {
            (*level)[path.substr(begin)].key = key;
            return;
        }
        level = &(*level)[path.substr(begin, slash - begin)].children;
        begin = slash + 1;
    }
}

void NodeRegistry::registerInCategory(const std::string& path, const std::string& key,
                                      Creator creator) {
    registerNode(key, std::move(creator));
    addToCategory(path, key);
}

} // namespace Kyed::Effect
