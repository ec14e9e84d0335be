#pragma once
// Records of the path-bending model nodes in the layouts of their older format versions, written
// from a node's values, for the record tests and the fuzz target's seeds. The bones node's records
// before version 3 carry an int after the mesh layers that is no longer read (a stand-in 7 here),
// and those before version 5 its frame mode after the tolerance.

#include "base/demo_writer.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/int_property.h"
#include "effect/kym/nodes/kym_veld_bones_node.h"
#include "effect/kym/nodes/kym_veld_warp_node.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace KymVeldRecords {

// One stored value: a static or dynamic prop by slot, or the dropped int.
struct Field {
    enum Kind { staticProp, dynamicProp, droppedInt } kind;
    std::uint32_t slot;
};

inline std::vector<Field> bonesLayout(std::uint16_t version) {
    using S = Kyed::Effect::KymVeldBonesNodeSlots;
    std::vector<Field> fields;
    auto statics = [&](std::initializer_list<std::uint32_t> slots) {
        for (std::uint32_t slot : slots)
            fields.push_back({Field::staticProp, slot});
    };
    statics({S::curveFile, S::curveLayers, S::curveIndex, S::meshFile, S::meshLayers});
    if (version <= 2)
        fields.push_back({Field::droppedInt, 0});
    statics({S::materialMap});
    if (version >= 3)
        statics({S::applyMaterial});
    if (version >= 4)
        statics({S::drawSkeleton});
    statics({S::curvePrefix, S::tolerance});
    fields.push_back({Field::dynamicProp, S::frameMode});
    statics({S::debugPath, S::applyTransform, S::ownRange, S::blending});
    if (version >= 3)
        statics({S::opaqueInEnvironment});
    if (version >= 2)
        statics({S::tendrilPrefix});
    if (version >= 1)
        statics({S::tendrilSwing, S::tendrilReturn});
    for (std::uint32_t slot : {S::upX, S::upY, S::upZ, S::time, S::offset, S::segment})
        fields.push_back({Field::dynamicProp, slot});
    return fields;
}

inline std::vector<Field> warpLayout(std::uint16_t version) {
    using S = Kyed::Effect::KymVeldWarpNodeSlots;
    std::vector<Field> fields;
    for (std::uint32_t slot = S::curveFile; slot <= S::meshIndex; ++slot)
        fields.push_back({Field::staticProp, slot});
    if (version != 0)
        fields.push_back({Field::staticProp, S::materialMap});
    for (std::uint32_t slot = S::tolerance; slot <= S::applyTransform; ++slot)
        fields.push_back({Field::staticProp, slot});
    if (version >= 2)
        fields.push_back({Field::staticProp, S::ownRange});
    for (std::uint32_t slot = S::upX; slot <= (version >= 3 ? S::segment : S::offset); ++slot)
        fields.push_back({Field::dynamicProp, slot});
    return fields;
}

// The layout of the node's older version (by its type key).
inline std::vector<Field> layout(const Kyed::Effect::Node& node, std::uint16_t version) {
    return std::string(node.typeKey()) == Kyed::Effect::KymVeldBonesNode::key
               ? bonesLayout(version)
               : warpLayout(version);
}

struct StandInTag {};

// Writes the node's values in the older version's layout (name, version, fields).
inline void writeLegacy(Kyed::DemoWriter& writer, Kyed::Effect::Node& node,
                        std::uint16_t version) {
    writer.writeString("");
    writer.write(version);
    for (const Field& field : layout(node, version)) {
        if (field.kind == Field::staticProp) {
            node.staticProp(field.slot)->write(writer);
        } else if (field.kind == Field::dynamicProp) {
            node.dynamicProp(field.slot)->write(writer);
        } else {
            Kyed::Effect::IntPropImpl<Kyen::Unique<0, StandInTag>> number;
            number.init("", 7);
            number.write(writer);
        }
    }
}

inline std::string legacyRecord(Kyed::Effect::Node& node, std::uint16_t version, bool text) {
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        writeLegacy(writer, node, version);
    }
    return out.str();
}

} // namespace KymVeldRecords
