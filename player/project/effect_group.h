#pragma once
// An effect: a named group of effect nodes inside a project. It owns one or more node graphs,
// each hanging from a root record that also keeps where the root sits on an editor's canvas, and
// names the node whose output is the effect's picture. Main time blocks place effects in time.
//
// Each root record owns the graph under its node: the node and every node connected as a source
// to one of its inputs' sinks. The output node is normally one of these nodes and is never
// deleted through the output. Links inside the graphs point at nodes of other graphs (possibly of
// other effects) without owning them.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kyed {

class DemoReader;
class DemoWriter;
class Project;

namespace Effect {
class Node;
}

class EffectGroup {
public:
    // One root: a node with its graph, owned, and its canvas position.
    class NodeRef {
    public:
        NodeRef(Effect::Node* node, std::int32_t x, std::int32_t y) : node_(node), x(x), y(y) {}
        NodeRef(const NodeRef&) = delete;
        NodeRef& operator=(const NodeRef&) = delete;
        // Deletes the node's graph unless it was released.
        ~NodeRef();

        Effect::Node* node() const { return node_; }
        // Gives up the graph without deleting it; node becomes null.
        void release() { node_ = nullptr; }
        void setPosition(std::int32_t newX, std::int32_t newY) {
            x = newX;
            y = newY;
        }

    private:
        Effect::Node* node_;

    public:
        std::int32_t x;
        std::int32_t y;
    };

    using RootList = std::vector<std::unique_ptr<NodeRef>>;

    // No roots, no output.
    EffectGroup(Project* project, const std::string& name);
    EffectGroup(const EffectGroup&) = delete;
    EffectGroup& operator=(const EffectGroup&) = delete;
    // Deletes every root record with its graph, in order.
    ~EffectGroup();

    Project* project() const { return project_; }
    void setProject(Project* project) { project_ = project; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    Effect::Node* output() const { return output_; }
    void setOutput(Effect::Node* node) { output_ = node; }
    const RootList& roots() const { return roots_; }

    // Whether node is a root or reachable from one through inputs (and through link targets when
    // followLinks).
    bool contains(Effect::Node* node, bool followLinks) const;

    // Appends a record (a null record is ignored).
    void addRoot(std::unique_ptr<NodeRef> root);
    // The record at index; null for a negative index or one not below the root count.
    NodeRef* rootAt(int index) const;
    // The index of the first record whose node is node; -1 when none.
    int indexOfRootNode(const Effect::Node* node) const;
    // The index of the record; -1 when it is not in the list.
    int indexOfRoot(const NodeRef* root) const;

    // Take a record out of the list without deleting it; null for an index out of range or a
    // record not in the list.
    std::unique_ptr<NodeRef> removeRootAt(int index);
    std::unique_ptr<NodeRef> removeRoot(const NodeRef* root);

    // Delete a listed record with its graph; an index out of range or a record not in the list
    // does nothing.
    void deleteRootAt(int index);
    void deleteRoot(const NodeRef* root);
    void deleteRoot(RootList::const_iterator position);
    // Deletes a record held outside the list (taken out earlier) with its graph; the list stays
    // as it is.
    void deleteRoot(std::unique_ptr<NodeRef> root);
    // Moves the record at position to the end of the list.
    void moveRootToBack(RootList::const_iterator position);
    // Releases every root's graph (see NodeRef::release): used when a failed load deletes the
    // nodes itself.
    void releaseRoots();

    // The effect record: name, output reference, root count, then each root's node reference, x
    // and y.
    void write(DemoWriter& writer) const;
    // Reads a record into the effect, appending its roots. References are read as typed node
    // references (see TypedObjectIds). A root that is null, unknown, not a node or already a root
    // of this effect fails with std::runtime_error("invalid root index"); an unreadable value
    // with "stream error". An output reference that names no node gives no output.
    void read(DemoReader& reader);

private:
    Project* project_;
    std::string name_;
    RootList roots_;
    Effect::Node* output_ = nullptr;
};

} // namespace Kyed
