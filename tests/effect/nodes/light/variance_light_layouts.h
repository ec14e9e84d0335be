#pragma once
// The older record layouts of the variance lights, for the record tests and the fuzz target's
// seeds: for each key and older version, the properties the record holds in stored order, and the
// record written from a node's values in that layout.

#include "base/demo_writer.h"
#include "effect/core/graph/node.h"
#include "effect/nodes/light/variance_light_nodes.h"
#include "effect/nodes/light/variance_point_light_node.h"

#include <cstdint>
#include <vector>

namespace VarianceLightLayouts {

using namespace Kyed::Effect;
using Point = VariancePointLightNodeSlots;

// A field of an older layout: a dynamic property's index (0 and up) or a static one (-1 - index).
constexpr int staticField(std::uint32_t index) {
    return -1 - int(index);
}

struct Layout {
    const char* key;
    std::uint16_t version;
    std::vector<int> fields; // in stored order
};

// The first eight static properties, then the dynamic ones from `first`.
inline std::vector<int> withoutPrepareBoth(std::uint32_t first, std::uint32_t dynamics) {
    std::vector<int> fields;
    for (std::uint32_t i = 0; i < VarianceLightSlots::prepareBoth; ++i)
        fields.push_back(staticField(i));
    for (std::uint32_t i = first; i < dynamics; ++i)
        fields.push_back(int(i));
    return fields;
}

inline std::vector<int> pointFields(std::uint16_t version) {
    std::vector<int> fields = {staticField(Point::mapSize),
                               staticField(Point::samples),
                               staticField(Point::mapFilter),
                               staticField(Point::anisotropy),
                               Point::minVariance,
                               Point::minPMax,
                               staticField(Point::blurResolution),
                               staticField(Point::blurKind)};
    if (version == 3)
        fields.push_back(staticField(Point::prepareBoth));
    const std::uint32_t last = version >= 2 ? Point::freezeNegativeZ : Point::blurInterval;
    for (std::uint32_t i = version >= 1 ? Point::color : Point::position; i <= last; ++i)
        fields.push_back(int(i));
    return fields;
}

// Every older layout of the four lights.
inline std::vector<Layout> layouts() {
    std::vector<Layout> all;
    for (std::uint16_t version = 0; version < 2; ++version) {
        all.push_back({"lt.dir.variance", version, withoutPrepareBoth(version == 0 ? 1 : 0, 11)});
        all.push_back({"lt.spot.variance", version, withoutPrepareBoth(version == 0 ? 1 : 0, 13)});
    }
    all.push_back({"lt.proj.variance", 0, withoutPrepareBoth(0, 13)});
    for (std::uint16_t version = 0; version < 4; ++version)
        all.push_back({"lt.pt.variance", version, pointFields(version)});
    return all;
}

inline StaticProperty& fieldOf(Node& node, int field) {
    if (field < 0)
        return *node.staticProp(std::uint32_t(-field - 1));
    return *node.dynamicProp(std::uint32_t(field));
}

// The record's name (empty) and version, then the fields with the node's values; cut after
// `keep` fields when keep is not negative. Whether it was written whole.
inline bool writeLayout(const Layout& layout, Node& node, Kyed::DemoWriter& writer, int keep = -1) {
    writer.writeString("");
    writer.write(layout.version);
    int written = 0;
    for (int field : layout.fields) {
        if (keep >= 0 && written++ == keep)
            return false;
        fieldOf(node, field).write(writer);
    }
    return true;
}

} // namespace VarianceLightLayouts
