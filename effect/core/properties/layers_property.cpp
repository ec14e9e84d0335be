/*
 * Stores the layer mask as one 32-bit field, with no check that its bits match existing layers.
 */
#include "effect/core/properties/layers_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"

namespace Kyed::Effect {

void LayersProp::write(DemoWriter& writer) const {
    writer.write(mask_);
}

void LayersProp::read(DemoReader& reader) {
    std::uint32_t mask = 0;
    reader.read(mask);
    mask_ = mask;
}

} // namespace Kyed::Effect
