#pragma once
// Records of the model lamps ("kym.lt" versions 0 to 3, "kym.lt.shadow" versions 0 to 5) in the
// layouts of their older versions, written from a node's values, for the record tests and the fuzz
// target's seeds. A layout lists its fields in stored order: static and dynamic properties by
// index, the colour as three numbers (the oldest records'), and values no property keeps any more
// (two flags and a count), written as stand-ins (set flags, the number 7).

#include "base/demo_writer.h"
#include "effect/core/graph/node.h"
#include "effect/core/properties/abstract_color_property.h"
#include "effect/core/properties/bool_property.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/properties/bounded_int_property.h"
#include "effect/core/properties/dynamic_name.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace KymLampRecords {

struct Field {
    enum Kind { Static, Dynamic, ColorNumbers, DroppedFlag, DroppedCount } kind;
    std::uint32_t index = 0;
};

// The stored fields of a layout; shadow: the shadow lamp's, else the plain lamp's.
inline std::vector<Field> layout(bool shadow, std::uint16_t version) {
    std::vector<Field> fields;
    auto statics = [&](std::initializer_list<std::uint32_t> list) {
        for (std::uint32_t i : list)
            fields.push_back({Field::Static, i});
    };
    auto dynamics = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i <= to; ++i)
            fields.push_back({Field::Dynamic, i});
    };
    const std::uint32_t last = shadow ? 13 : 7;
    bool colorNumbers = false;
    if (!shadow) {
        if (version == 0)
            statics({0, 2});
        else if (version <= 2)
            statics({0, 1, 2});
        else
            statics({0, 1, 2, 3});
        colorNumbers = version < 2;
    } else {
        if (version == 0) {
            statics({0, 2});
            fields.push_back({Field::DroppedFlag});
            fields.push_back({Field::DroppedFlag});
            statics({4});
            fields.push_back({Field::DroppedCount});
            statics({7});
        } else if (version == 1) {
            statics({0, 2, 4, 5, 7});
        } else if (version == 2) {
            statics({0, 1, 2, 4, 5, 7});
        } else if (version <= 4) {
            statics({0, 1, 2, 4, 5, 6, 7});
        } else {
            statics({0, 1, 2, 3, 4, 5, 6, 7});
        }
        colorNumbers = version < 4;
    }
    if (colorNumbers) {
        dynamics(0, 0);
        fields.push_back({Field::ColorNumbers});
        dynamics(2, last);
    } else {
        dynamics(0, last);
    }
    return fields;
}

inline std::string legacyRecord(Kyed::Effect::Node& node, bool shadow, std::uint16_t version,
                                bool text) {
    using namespace Kyed::Effect;
    std::ostringstream out;
    {
        Kyed::DemoWriter writer(out, "");
        writer.setTextMode(text);
        writer.writeString("");
        writer.write(version);
        for (const Field& field : layout(shadow, version)) {
            switch (field.kind) {
            case Field::Static:
                node.staticProp(field.index)->write(writer);
                break;
            case Field::Dynamic:
                node.dynamicProp(field.index)->write(writer);
                break;
            case Field::ColorNumbers: {
                const Kyen::Rgba rgba = dynamic_cast<AbstractColorProp&>(*node.dynamicProp(1)).rgba();
                for (float value : {rgba.r, rgba.g, rgba.b}) {
                    BoundedFloatProp number;
                    number.init("", 0, 1, value);
                    number.write(writer);
                }
                break;
            }
            case Field::DroppedFlag: {
                DynamicName<BoolPropBase> flag;
                flag.init("", true);
                flag.write(writer);
                break;
            }
            case Field::DroppedCount: {
                BoundedIntProp count;
                count.init("", 0, 100, 7);
                count.write(writer);
                break;
            }
            }
        }
    }
    return out.str();
}

} // namespace KymLampRecords
