// The record of a main time block in the project stream.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/block_property_index.h"
#include "effect/core/properties/static_property.h"
#include "player/project/effect_group.h"
#include "player/project/main_time_block.h"
#include "player/project/typed_object_ids.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Kyed {

void MainTimeBlock::write(DemoWriter& writer) const {
    const Content& content = *content_;
    writer.write(content.start);
    writer.write(content.length);
    writer.writeRef(content.effect);

    // Only nodes of the effect are written. The map is ordered by address, which differs from run
    // to run; the writer's ids give the same file every time.
    struct Entry {
        bool known;
        std::uint32_t id;
        const TrackMap::value_type* tracks;
    };
    std::vector<Entry> entries;
    if (content.effect != nullptr) {
        for (const auto& entry : content.tracks) {
            if (!content.effect->contains(entry.first, true))
                continue;
            const bool known = writer.hasObjectId(entry.first);
            entries.push_back({known, known ? writer.objectId(entry.first) : 0, &entry});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.known != b.known ? a.known : a.id < b.id;
    });

    writer.write(nodeCountMarker);
    writer.write(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        Effect::Node* node = entry.tracks->first;
        const TrackList& list = entry.tracks->second;
        writer.writeRef(node);
        writer.write(node->formatVersion());
        writer.write(static_cast<std::uint32_t>(list.size()));
        for (const auto& track : list) {
            writer.write(static_cast<std::uint32_t>(track->size()));
            for (const auto& block : *track)
                block->write(writer);
        }
    }
}

void MainTimeBlock::read(DemoReader& reader) {
    Content& content = *content_;
    reader.read(content.start);
    reader.read(content.length);
    content.effect = readEffectRef(reader);
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    if (count >= nodeCountMarker) {
        reader.read(count);
        reader.check();
    }
    // Every entry reads at least one value, so a damaged count ends with the stream.
    for (std::uint32_t i = 0; i < count; ++i)
        readNodeEntry(reader);
}

void MainTimeBlock::readNodeEntry(DemoReader& reader) {
    Effect::Node* node = readNodeRef(reader);
    std::uint16_t version = 0;
    std::uint32_t trackCount = 0;
    reader.read(version);
    reader.read(trackCount);
    reader.check();
    if (node == nullptr)
        throw std::runtime_error("invalid node index");
    for (std::uint32_t stored = 0; stored < trackCount; ++stored) {
        std::uint32_t blockCount = 0;
        reader.read(blockCount);
        reader.check();
        for (std::uint32_t b = 0; b < blockCount; ++b) {
            std::unique_ptr<Effect::TimeBlock> block;
            const std::int32_t index = node->readBlock(reader, stored, version, block);
            if (index < 0 || !block)
                continue; // the stored property no longer exists
            const std::uint32_t current = Effect::checkedBlockPropertyIndex(
                static_cast<std::uint32_t>(index), node->dynamicPropCount());
            if (!node->dynamicProp(current)->acceptsBlock(block.get()))
                throw std::runtime_error("timeblock rejected"); // the block is freed
            track(node, current).insert(block);                 // a refused block is freed here
        }
    }
}

} // namespace Kyed
