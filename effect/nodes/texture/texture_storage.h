#pragma once
// The named texture storage: two process-wide maps through which a texture that one effect
// renders reaches the nodes of other effects, or of later times. Store nodes publish the texture
// of their input node under that node (the node map) and, when they have one, under a name (the
// name map); load nodes look a texture up by the target of the link on their input, else by
// name. The maps hold the textures by shared reference, so a published texture outlives the
// resources of the node that made it until its entries are withdrawn.
//
// Every live load or store node holds both maps through a TextureStorage: the first one makes
// them, and they go with the last, releasing every texture they hold; a node made after that
// starts with new, empty maps. Nodes of two projects alive at once share the maps and so the
// names. Main thread only: neither the maps nor the accessors are locked.

#include <memory>
#include <string>
#include <unordered_map>

namespace Ky {
class Texture;
}

namespace Kyed::Effect {

class Node;

// Keyed by texture name, byte-wise; the empty name is never a key.
using NamedTextureMap = std::unordered_map<std::string, std::shared_ptr<Ky::Texture>>;
// Keyed by the address of the node that produced the texture, which is never dereferenced.
using NodeTextureMap = std::unordered_map<Node*, std::shared_ptr<Ky::Texture>>;

// The current map, made empty when none lives; the caller's reference keeps it alive.
std::shared_ptr<NamedTextureMap> namedTextureRegistry();
std::shared_ptr<NodeTextureMap> nodeTextureRegistry();

// A node's hold on both maps (the node map taken first) and the operations on them. Publishing
// a key that exists replaces its texture in place and a lookup is two hash finds at most, so
// neither allocates once the keys exist.
class TextureStorage {
public:
    TextureStorage();

    // Sets the node map's entry for source, then, unless name is empty, the name map's entry for
    // name, to texture (an empty texture too).
    void publish(Node* source, const std::string& name,
                 const std::shared_ptr<Ky::Texture>& texture);
    // Erases the node map's entry for source, then, unless name is empty, the name map's entry
    // for name, whoever published it.
    void withdraw(Node* source, const std::string& name);
    // When input is a link whose target has an entry in the node map, that entry's texture
    // (empty or not); otherwise the name map's texture for name; otherwise an empty texture. A
    // node connected directly is never looked up by its address.
    std::shared_ptr<Ky::Texture> lookup(const Node* input, const std::string& name) const;
    // Whether the node map has an entry for source.
    bool holds(Node* source) const;

private:
    std::shared_ptr<NodeTextureMap> nodes_;
    std::shared_ptr<NamedTextureMap> names_;
};

} // namespace Kyed::Effect
