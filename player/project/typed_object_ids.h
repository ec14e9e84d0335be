#pragma once
// Typed references of a project file. Nodes and effects share one id space in the file, and the
// serial stream's id table maps ids to untyped pointers, so a damaged file could name an effect
// where a node is expected (or the reverse). Every object of a project file is therefore entered
// in the reader's id table through TypedObjectIds, which keeps its kind beside it; the reference
// readers below answer null for an id of another kind, exactly as for an unknown id.
//
// The reader's id table then holds pointers to TypedObject entries, never bare objects: a reader
// used for project records gets its objects through a TypedObjectIds (or another table of
// TypedObject entries, such as the project loader's node table), which must outlive the reading
// of references.
//
// Main thread only.

#include <cstdint>
#include <unordered_map>

namespace Kyed {

class DemoReader;
class EffectGroup;

namespace Effect {
class Node;
}

enum class ObjectKind : std::uint8_t { Node, Effect };

// What the reader's id table points at.
struct TypedObject {
    ObjectKind kind;
    void* object;
};

class TypedObjectIds {
public:
    // Registers into reader (not owned).
    explicit TypedObjectIds(DemoReader& reader) : reader_(reader) {}
    TypedObjectIds(const TypedObjectIds&) = delete;
    TypedObjectIds& operator=(const TypedObjectIds&) = delete;

    // Enter the object under id, replacing an earlier entry of the id. Id 0 stands for null and
    // is ignored.
    void registerNode(std::uint32_t id, Effect::Node* node);
    void registerEffect(std::uint32_t id, EffectGroup* effect);

    // The object of that kind registered under id; null for 0, unknown ids and other kinds.
    Effect::Node* findNode(std::uint32_t id) const;
    EffectGroup* findEffect(std::uint32_t id) const;

private:
    void enter(std::uint32_t id, ObjectKind kind, void* object);
    void* find(std::uint32_t id, ObjectKind kind) const;

    DemoReader& reader_;
    // Elements keep their addresses while the table grows: the reader points at them.
    std::unordered_map<std::uint32_t, TypedObject> entries_;
};

// Read one object id and answer the object of the expected kind; null for id 0, an unknown id
// and an id of another kind. A failed read leaves the stream failed (the caller checks it) and
// answers null.
Effect::Node* readNodeRef(DemoReader& reader);
EffectGroup* readEffectRef(DemoReader& reader);

} // namespace Kyed
