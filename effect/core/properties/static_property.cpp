/*
 * Gives dynamic properties a default writeValue that emits the whole record, which suits kinds
 * whose record is nothing but the value.
 */
#include "effect/core/properties/static_property.h"

namespace Kyed::Effect {

StaticProperty::~StaticProperty() = default;

void DynamicProperty::writeValue(DemoWriter& writer) const {
    write(writer);
}

} // namespace Kyed::Effect
