#pragma once
// The nodes of a project file, numbered by their position in the file's node list. Each node is
// entered in the reader's id table as a typed node object (see TypedObjectIds), so readNodeRef
// and every other typed reference reader find it as usual. The table keeps its own map from id
// to position besides, so that the loader reads the node references of the connection section
// straight as positions and keeps its per-node facts in vectors indexed by position.
//
// Entries live in fixed blocks that never move (the reader points at them), allocated as nodes
// actually arrive: a damaged node count reserves nothing. The table does not own the nodes. It
// must outlive every reading of references through the reader.
//
// Main thread only.

#include "player/project/project_loader_positions.h"
#include "player/project/typed_object_ids.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kyed {

class DemoReader;

namespace Effect {
class Node;
}

class LoadedNodeTable {
public:
    // The position answered for a reference that names no node.
    static constexpr std::uint32_t none = UINT32_MAX;

    // Registers into reader (not owned).
    explicit LoadedNodeTable(DemoReader& reader) : reader_(reader) {}
    LoadedNodeTable(const LoadedNodeTable&) = delete;
    LoadedNodeTable& operator=(const LoadedNodeTable&) = delete;

    // Keeps node at the next position, which it answers. References do not find it before enter.
    std::uint32_t append(Effect::Node* node);
    // Enters the node at position under id: not 0, and not registered in the reader before.
    void enter(std::uint32_t position, std::uint32_t id);

    std::uint32_t size() const { return size_; }
    Effect::Node* node(std::uint32_t position) const {
        return static_cast<Effect::Node*>(entry(position).typed.object);
    }

    // Builds the map from id to position of the nodes entered so far; needed by readPosition.
    void mapIds();
    // Reads one object id, as DemoReader::readRef does, and answers the position of the node it
    // names: none for id 0, an unknown id or one of no node. A failed read throws
    // std::runtime_error("stream error"). Only nodes entered before mapIds are found: the file's
    // node list comes before any other object.
    std::uint32_t readPosition() const;

private:
    struct Entry {
        // First member: the reader's id table points here, and typed readers read it as a
        // TypedObject.
        TypedObject typed;
        // 0 until entered.
        std::uint32_t id;
    };
    static constexpr unsigned blockBits = 12;
    static constexpr std::uint32_t entriesPerBlock = 1u << blockBits;

    Entry& entry(std::uint32_t position) const {
        return blocks_[position >> blockBits][position & (entriesPerBlock - 1)];
    }

    DemoReader& reader_;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::uint32_t size_ = 0;
    // The id map: a vector indexed by id when the ids are few and small (as written files number
    // their objects 1, 2, 3 ...), otherwise a hash table.
    std::vector<std::uint32_t> positionOfId_;
    PositionTable scatteredIds_;
};

} // namespace Kyed
