#include "player/project/project_loader_node_table.h"

#include "base/demo_reader.h"

#include <algorithm>
#include <type_traits>

namespace Kyed {

namespace {

// Ids up to this many per node (plus a little) are mapped through a vector indexed by id, which
// then costs at most a few times the table itself.
constexpr std::uint64_t denseIdsPerNode = 4;
constexpr std::uint64_t denseIdsSlack = 4096;

} // namespace

std::uint32_t LoadedNodeTable::append(Effect::Node* node) {
    // A pointer to an entry and one to its first member must be interchangeable.
    static_assert(std::is_standard_layout_v<Entry>);
    const std::uint32_t position = size_;
    if (position % entriesPerBlock == 0)
        blocks_.emplace_back(new Entry[entriesPerBlock]); // filled as nodes arrive
    entry(position) = Entry{TypedObject{ObjectKind::Node, node}, 0};
    ++size_;
    return position;
}

void LoadedNodeTable::enter(std::uint32_t position, std::uint32_t id) {
    Entry& entered = entry(position);
    entered.id = id;
    reader_.registerObject(id, &entered.typed);
}

void LoadedNodeTable::mapIds() {
    std::uint32_t maxId = 0;
    for (std::uint32_t position = 0; position < size_; ++position)
        maxId = std::max(maxId, entry(position).id);
    positionOfId_.clear();
    if (maxId <= denseIdsPerNode * size_ + denseIdsSlack) {
        positionOfId_.assign(std::size_t{maxId} + 1, none);
        for (std::uint32_t position = 0; position < size_; ++position) {
            const std::uint32_t id = entry(position).id;
            if (id != 0)
                positionOfId_[id] = position;
        }
        scatteredIds_.reset(0);
        return;
    }
    scatteredIds_.reset(size_);
    for (std::uint32_t position = 0; position < size_; ++position) {
        const std::uint32_t id = entry(position).id;
        if (id != 0)
            scatteredIds_.add(id, position);
    }
}

std::uint32_t LoadedNodeTable::readPosition() const {
    std::uint32_t id = 0;
    reader_.read(id);
    reader_.check();
    if (id == 0)
        return none;
    if (!positionOfId_.empty())
        return id < positionOfId_.size() ? positionOfId_[id] : none;
    return scatteredIds_.find(id);
}

} // namespace Kyed
