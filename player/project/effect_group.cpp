/*
 * Holds the effect's graphs through a list of root records. Destroying a record deletes the graph
 * under its node unless it was released, so whoever holds the record's unique_ptr owns the graph.
 * Removing a root hands that pointer to the caller; deleting a listed one removes it the same way
 * and drops the result. The output is a plain pointer that neither changes. Writing and reading
 * use the same field order and must change together.
 */
#include "player/project/effect_group.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/graph_walks.h"
#include "effect/core/graph/record_limits.h"
#include "player/project/typed_object_ids.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace Kyed {

EffectGroup::NodeRef::~NodeRef() {
    Effect::deleteGraph(node_);
}

EffectGroup::EffectGroup(Project* project, const std::string& name)
    : project_(project), name_(name) {}

EffectGroup::~EffectGroup() {
    // Reset one by one because the standard does not fix the order in which a vector destroys its
    // elements.
    for (auto& root : roots_)
        root.reset();
}

void EffectGroup::setName(const std::string& name) {
    if (name != name_)
        name_ = name;
}

bool EffectGroup::contains(Effect::Node* node, bool followLinks) const {
    return std::any_of(roots_.begin(), roots_.end(), [&](const std::unique_ptr<NodeRef>& root) {
        return Effect::dependsOn(root->node(), node, followLinks);
    });
}

void EffectGroup::addRoot(std::unique_ptr<NodeRef> root) {
    if (root)
        roots_.push_back(std::move(root));
}

EffectGroup::NodeRef* EffectGroup::rootAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= roots_.size())
        return nullptr;
    return roots_[static_cast<std::size_t>(index)].get();
}

int EffectGroup::indexOfRootNode(const Effect::Node* node) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i]->node() == node)
            return static_cast<int>(i);
    }
    return -1;
}

int EffectGroup::indexOfRoot(const NodeRef* root) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i].get() == root)
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<EffectGroup::NodeRef> EffectGroup::removeRootAt(int index) {
    if (rootAt(index) == nullptr)
        return nullptr;
    const auto position = roots_.begin() + index;
    std::unique_ptr<NodeRef> root = std::move(*position);
    roots_.erase(position);
    return root;
}

std::unique_ptr<EffectGroup::NodeRef> EffectGroup::removeRoot(const NodeRef* root) {
    // An unlisted record gives index -1, which rootAt answers with null, so nothing is removed.
    return removeRootAt(indexOfRoot(root));
}

void EffectGroup::deleteRootAt(int index) {
    // The returned pointer is dropped here, which deletes the graph after the record has left the
    // list.
    removeRootAt(index);
}

void EffectGroup::deleteRoot(const NodeRef* root) {
    removeRoot(root);
}

void EffectGroup::deleteRoot(RootList::const_iterator position) {
    deleteRootAt(static_cast<int>(position - roots_.cbegin()));
}

void EffectGroup::deleteRoot(std::unique_ptr<NodeRef> root) {
    // A record held outside cannot be listed at the same time: deleting it is all there is.
    root.reset();
}

void EffectGroup::moveRootToBack(RootList::const_iterator position) {
    const auto index = position - roots_.cbegin();
    if (index < 0 || static_cast<std::size_t>(index) >= roots_.size())
        return;
    // Rotating keeps the order of the other records: moving index 1 of A B C D gives A C D B.
    const auto from = roots_.begin() + index;
    std::rotate(from, from + 1, roots_.end());
}

void EffectGroup::releaseRoots() {
    for (auto& root : roots_)
        root->release();
}

void EffectGroup::write(DemoWriter& writer) const {
    writer.writeString(name_);
    writer.writeRef(output_);
    writer.write(static_cast<std::uint32_t>(roots_.size()));
    for (const auto& root : roots_) {
        writer.writeRef(root->node());
        writer.write(root->x);
        writer.write(root->y);
    }
}

void EffectGroup::read(DemoReader& reader) {
    reader.readString(name_);
    output_ = readNodeRef(reader);
    reader.check();
    std::uint32_t count = 0;
    reader.read(count);
    // Checked before use, so that an unreadable count neither reserves space nor drives the loop.
    reader.check();
    Effect::reserveForRecord(roots_, count);
    // A graph owned twice would be deleted twice.
    std::unordered_set<const Effect::Node*> rootNodes;
    // Reading appends, so the roots already listed count as duplicates too.
    for (const auto& root : roots_)
        rootNodes.insert(root->node());
    for (std::uint32_t i = 0; i < count; ++i) {
        Effect::Node* node = readNodeRef(reader);
        std::int32_t x = 0;
        std::int32_t y = 0;
        reader.read(x);
        reader.read(y);
        reader.check();
        // The insertion reports false for a node that is already a root. When this throws, the new
        // name, the output and the roots appended so far stay in the effect.
        if (node == nullptr || !rootNodes.insert(node).second)
            throw std::runtime_error("invalid root index");
        roots_.push_back(std::make_unique<NodeRef>(node, x, y));
    }
}

} // namespace Kyed
