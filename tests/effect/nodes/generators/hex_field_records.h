#pragma once
// Records of the hex field in the layouts of format versions 0 to 5, written from a node's
// values, for the record tests and the fuzz target's seeds. The props each older layout lacks are
// left out; the records each held that are no longer read get stand-ins (set flags, the number 7).

#include "base/demo_writer.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/int_property.h"
#include "effect/nodes/generators/hex_field_node.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace HexFieldRecords {

struct StandInTag {};

inline std::string legacyRecord(Kyed::Effect::HexFieldNode& node, std::uint16_t version,
                                bool text) {
    using Slots = Kyed::Effect::HexFieldNodeSlots;
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        writer.writeString("");
        writer.write(version);
        auto dynamic = [&](std::uint32_t slot) { node.dynamicProp(slot)->write(writer); };
        node.staticProp(Slots::layout)->write(writer);
        if (version >= 4) {
            dynamic(Slots::colorShape);
            dynamic(Slots::depthShape);
        }
        dynamic(Slots::sideHeight);
        Kyed::Effect::BoolPropImpl<Kyen::Unique<0, StandInTag>> flag;
        flag.init("", true);
        for (int i = 0; i < (version == 3 ? 2 : version == 2 ? 1 : 0); ++i)
            flag.write(writer);
        dynamic(Slots::bevelRise);
        dynamic(Slots::bevelInset);
        Kyed::Effect::IntPropImpl<Kyen::Unique<1, StandInTag>> number;
        number.init("", 7);
        for (int i = 0; i < (version <= 4 ? 2 : 0); ++i)
            number.write(writer);
        for (const std::uint32_t slot : {Slots::frontColor, Slots::colorMix, Slots::emission})
            dynamic(slot);
        if (version != 0) {
            dynamic(Slots::specular);
            dynamic(Slots::shininess);
        }
        for (const std::uint32_t slot : {Slots::columnHeight, Slots::acceleration, Slots::unused})
            dynamic(slot);
    }
    return out.str();
}

} // namespace HexFieldRecords
