#pragma once
// Records of the model object matrix node in the layouts of format versions 0 to 3, written from a
// node's values, for the record tests and the fuzz target's seeds: file and layers, the factor
// flags from version 1, invert from 2, own range from 3, then the time and the object index.

#include "base/demo_writer.h"
#include "effect/kym/nodes/kym_matrix_nodes.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace KymMatrixRecords {

// The static slots a record of the version holds, in order.
inline std::vector<std::uint32_t> legacyObjectStatics(std::uint16_t version) {
    using Slots = Kyed::Effect::KymObjectMatrixNodeSlots;
    std::vector<std::uint32_t> slots = {Slots::file, Slots::layers};
    if (version >= 1)
        slots.insert(slots.end(), {Slots::useLocation, Slots::useRotation, Slots::useScale});
    if (version >= 2)
        slots.push_back(Slots::invert);
    if (version >= 3)
        slots.push_back(Slots::ownRange);
    return slots;
}

inline std::string legacyObjectRecord(Kyed::Effect::KymObjectMatrixNode& node,
                                      std::uint16_t version, bool text) {
    using Slots = Kyed::Effect::KymObjectMatrixNodeSlots;
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        writer.writeString("");
        writer.write(version);
        for (std::uint32_t slot : legacyObjectStatics(version))
            node.staticProp(slot)->write(writer);
        node.dynamicProp(Slots::time)->write(writer);
        node.dynamicProp(Slots::objectIndex)->write(writer);
    }
    return out.str();
}

} // namespace KymMatrixRecords
