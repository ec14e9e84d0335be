#pragma once
// The vector property interface: 2, 3 or 4 floats, free or each clamped into a range of its own,
// animated by vector blocks of one curve per component.

#include "effect/core/properties/static_property.h"

#include <cstdint>

namespace Kyed::Effect {

class VectorPropInterface : public DynamicProperty {
public:
    virtual std::uint32_t componentCount() const = 0;
    // The range of component i; 0 and 0 for the unbounded kinds.
    virtual float minimum(std::uint32_t i) const = 0;
    virtual float maximum(std::uint32_t i) const = 0;
    virtual float component(std::uint32_t i) const = 0;
    // Component i = x, clamped into its range by the bounded kinds.
    virtual void setComponent(std::uint32_t i, float x) = 0;
};

} // namespace Kyed::Effect
