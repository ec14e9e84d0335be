/*
 * Stores the lighting model and the flags as a versioned record. write and read have to keep the
 * same field order, and the option fields outside the record keep their values across a read.
 */
#include "effect/core/properties/shader_options_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"

namespace Kyed::Effect {

void ShaderOptionsProp::write(DemoWriter& writer) const {
    writer.write(recordVersion);
    writer.write(options_.model);
    writer.write(options_.flags);
}

void ShaderOptionsProp::read(DemoReader& reader) {
    std::uint8_t version = 0;
    std::int32_t model = 0;
    std::uint32_t flags = 0;
    reader.read(version);
    reader.read(model);
    reader.read(flags);
    // A version-0 record with flags 0 comes back with just this bit set, and the next write stores
    // it as version 1.
    if (version == 0) {
        // Records written before the switch existed always scaled normals.
        flags |= ShaderBank::Options::ScaleNormals;
    }
    options_.model = model;
    options_.flags = flags;
}

} // namespace Kyed::Effect
