/*
 * Shares textures between nodes through two maps, one keyed by node and one by name. Each
 * TextureStorage owns a reference to both, and the static references here are weak, so the maps
 * live exactly as long as somebody holds them. Publishing and withdrawing touch the node map first
 * and then the name map, and a lookup prefers them in the same order.
 */
#include "effect/nodes/texture/texture_storage.h"

#include "effect/core/graph/node.h"

namespace Kyed::Effect {

namespace {

// The bucket count the maps start with.
constexpr std::size_t initialBuckets = 10;

// The one live map of its kind, found through a weak reference that owns nothing.
template <class Map> std::shared_ptr<Map> sharedMap() {
    // Each map type gets its own static, since every instantiation of the template has separate
    // ones.
    static std::weak_ptr<Map> current;
    if (std::shared_ptr<Map> live = current.lock())
        return live;
    auto made = std::make_shared<Map>(initialBuckets);
    // Until the caller takes the result, made is the only owner; keeping just the weak reference
    // would destroy the new map on return.
    current = made;
    return made;
}

} // namespace

std::shared_ptr<NamedTextureMap> namedTextureRegistry() {
    return sharedMap<NamedTextureMap>();
}

std::shared_ptr<NodeTextureMap> nodeTextureRegistry() {
    return sharedMap<NodeTextureMap>();
}

TextureStorage::TextureStorage() : nodes_(nodeTextureRegistry()), names_(namedTextureRegistry()) {}

void TextureStorage::publish(Node* source, const std::string& name,
                             const std::shared_ptr<Ky::Texture>& texture) {
    (*nodes_)[source] = texture;
    if (!name.empty())
        (*names_)[name] = texture;
}

// Erasing a key that is absent does nothing, so a node may withdraw before it has published, or
// twice.
void TextureStorage::withdraw(Node* source, const std::string& name) {
    nodes_->erase(source);
    if (!name.empty())
        names_->erase(name);
}

std::shared_ptr<Ky::Texture> TextureStorage::lookup(const Node* input,
                                                    const std::string& name) const {
    if (input != nullptr && input->isLink()) {
        // The search uses find because operator[] would add an empty entry for a missing key, and
        // holds would then report it.
        const auto found = nodes_->find(input->linkedNode());
        if (found != nodes_->end())
            return found->second;
    }
    if (!name.empty()) {
        const auto found = names_->find(name);
        if (found != names_->end())
            return found->second;
    }
    return {};
}

bool TextureStorage::holds(Node* source) const {
    return nodes_->count(source) != 0;
}

} // namespace Kyed::Effect
