#pragma once
// Reading the properties of an older record layout, which a node lists in its own order.

#include <initializer_list>

namespace Kyed {
class DemoReader;
}

namespace Kyed::Effect {

class StaticProperty;

// Reads each property in order, each followed by the stream check (std::runtime_error "stream
// error" when it failed).
void readEachProp(DemoReader& reader, std::initializer_list<StaticProperty*> properties);

} // namespace Kyed::Effect
