/*
 * Keeps integers by material name and turns them into indices below a caller's count. Values are
 * stored unreduced, so one entry can serve different counts.
 */
#include "effect/core/properties/material_map_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/util/signed_modulo.h"

namespace Kyed::Effect::Kym {

void MaterialMapPropBase::write(DemoWriter& writer) const {
    writer.write(static_cast<std::uint32_t>(entries_.size()));
    for (const auto& [name, value] : entries_) {
        writer.writeString(name);
        writer.write(value);
    }
}

void MaterialMapPropBase::read(DemoReader& reader) {
    std::uint32_t count = 0;
    reader.read(count);
    reader.check();
    std::string name;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        reader.readString(name);
        reader.read(value);
        reader.check();
        // A name repeated in the record keeps its last value.
        entries_[name] = value;
    }
}

std::int32_t MaterialMapPropBase::lookup(const std::string& name, std::int32_t count) const {
    if (count <= 0) {
        return -1;
    }
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return -1;
    }
    // With count 4, a stored 5 gives 1 and a stored -1 gives 3, so a result of -1 always means no
    // index.
    return signedModulo(found->second, count);
}

} // namespace Kyed::Effect::Kym
