/*
 * Replays older record layouts onto a node's current properties. The stream has no random access
 * here, so the calls must follow the record's order exactly.
 */
#include "effect/nodes/post/blur_records.h"

#include "base/demo_reader.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/dynamic_name.h"
#include "effect/core/properties/static_property.h"

namespace Kyed::Effect::BlurRecords {

void readStatic(Node& node, DemoReader& reader, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t i = first; i <= last; ++i) {
        node.staticProp(i)->read(reader);
        reader.check();
    }
}

void readDynamic(Node& node, DemoReader& reader, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t i = first; i <= last; ++i) {
        node.dynamicProp(i)->read(reader);
        reader.check();
    }
}

// The value is unused, but it must still be read: otherwise the next property would start on this
// record's bytes.
void readDroppedBool(DemoReader& reader) {
    DynamicName<BoolPropBase> dropped;
    dropped.read(reader);
    reader.check();
}

void readHead(Node& node, DemoReader& reader, std::uint16_t version) {
    readStatic(node, reader, 0, 0);
    // Only version 0 has the bool, between static properties 0 and 1.
    if (version == 0)
        readDroppedBool(reader);
    readStatic(node, reader, 1, 1);
}

} // namespace Kyed::Effect::BlurRecords
