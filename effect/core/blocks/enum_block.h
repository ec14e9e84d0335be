#pragma once
// The event block of an enumeration property: its points must hold values of the property's domain.

#include "effect/core/blocks/event_block.h"
#include "effect/core/properties/enum_choice.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class EnumBlock : public EventBlock<EnumPoint> {
public:
    // domain is not owned; it must outlive the block.
    EnumBlock(std::uint64_t start, std::uint64_t length, const EnumChoice* domain);

    const EnumChoice* domain() const { return domain_; }

    std::unique_ptr<EventBlock<EnumPoint>> cloneEmpty(std::uint64_t start,
                                                      std::uint64_t length) const override;

protected:
    // Throws "EnumPoint: value not in domain" for a value that no choice of the domain has.
    void readValue(DemoReader& reader, EnumPoint& point) const override;

private:
    const EnumChoice* domain_;
};

} // namespace Kyed::Effect
