/*
 * Reads properties from one stream in list order; the check after each one throws before a later
 * property can read from a failed stream.
 */
#include "effect/core/properties/read_each_prop.h"

#include "base/demo_reader.h"
#include "effect/core/properties/static_property.h"

namespace Kyed::Effect {

void readEachProp(DemoReader& reader, std::initializer_list<StaticProperty*> properties) {
    for (StaticProperty* property : properties) {
        property->read(reader);
        reader.check();
    }
}

} // namespace Kyed::Effect
