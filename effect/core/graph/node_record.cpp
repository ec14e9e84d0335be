// The node record of the project stream: instance name (streams of version 1 and later), format
// version, class data, static properties, dynamic properties; and the reading of a dynamic
// property's stored time blocks.

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/time_block.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/block_property_index.h"
#include "effect/core/properties/static_property.h"

namespace Kyed::Effect {

void Node::writeHeader(DemoWriter& writer) {
    // A node without a name of its own answers its label, the very same pointer.
    const char* ownLabel = label();
    const char* ownName = name();
    writer.writeString(ownName == ownLabel || ownName == nullptr ? "" : ownName);
    // Text: the decimal number and a newline; binary: size byte 2 and the two bytes.
    writer.write(formatVersion());
    writeData(writer);
    writeProps(writer);
}

void Node::writeProps(DemoWriter& writer) {
    const std::uint32_t statics = staticPropCount();
    for (std::uint32_t i = 0; i < statics; ++i)
        staticProp(i)->write(writer);
    const std::uint32_t dynamics = dynamicPropCount();
    for (std::uint32_t i = 0; i < dynamics; ++i)
        dynamicProp(i)->write(writer);
}

void Node::readHeader(DemoReader& reader) {
    if (reader.version() != 0) {
        std::string storedName;
        reader.readString(storedName);
        reader.check();
        if (!storedName.empty())
            setName(storedName.c_str());
    }
    std::uint16_t version = 0;
    reader.read(version);
    reader.check();
    readData(reader, version);
    readProps(reader, version);
}

void Node::readProps(DemoReader& reader, std::uint16_t) {
    const std::uint32_t statics = staticPropCount();
    for (std::uint32_t i = 0; i < statics; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
    const std::uint32_t dynamics = dynamicPropCount();
    for (std::uint32_t i = 0; i < dynamics; ++i) {
        dynamicProp(i)->read(reader);
        reader.check();
    }
}

std::int32_t Node::createBlock(std::uint32_t storedIndex, std::uint16_t,
                               std::unique_ptr<TimeBlock>& block) {
    // A damaged index fails the load instead of reaching the unchecked accessor.
    const std::uint32_t index = checkedBlockPropertyIndex(storedIndex, dynamicPropCount());
    block = dynamicProp(index)->newBlock(0, 1);
    return static_cast<std::int32_t>(index);
}

std::int32_t Node::readBlock(DemoReader& reader, std::uint32_t storedIndex, std::uint16_t version,
                             std::unique_ptr<TimeBlock>& block) {
    std::unique_ptr<TimeBlock> made;
    const std::int32_t index = createBlock(storedIndex, version, made);
    // A block that was made consumes its data, also for an index that is refused.
    if (made) {
        made->read(reader);
        reader.check();
    }
    if (index < 0)
        return -1;
    // An override's mapping must name a property the node has.
    checkedBlockPropertyIndex(static_cast<std::uint32_t>(index), dynamicPropCount());
    block = std::move(made);
    return index;
}

} // namespace Kyed::Effect
