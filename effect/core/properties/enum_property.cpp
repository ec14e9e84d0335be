/*
 * Stores, animates and matches an enumeration value held as a plain integer. Setting and reading
 * take the integer as given, so it can lie outside the domain; evaluation copies the value of the
 * block's point in force. Blocks are matched by the contents of their choice tables, not by table
 * address, so separate tables with equal entries are compatible.
 */
#include "effect/core/properties/enum_property.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/enum_block.h"

#include <cstring>

namespace Kyed::Effect {

namespace {

// The first choice of domain with value; null when there is none.
const EnumChoice* findChoice(const EnumChoice* domain, std::int32_t value) {
    if (domain == nullptr) {
        return nullptr;
    }
    for (const EnumChoice* choice = domain; choice->name != nullptr; ++choice) {
        if (choice->value == value) {
            return choice;
        }
    }
    return nullptr;
}

} // namespace

void EnumProp::init(const char* name, const EnumChoice* domain, std::int32_t value) {
    setName(name);
    setDomain(domain);
    value_ = value;
}

void EnumProp::init(const char* name, const EnumChoice* domain) {
    // The first entry is taken without testing for the end mark, so a domain holding only the end
    // entry yields that entry's value.
    init(name, domain, domain != nullptr ? domain[0].value : 0);
}

void EnumProp::write(DemoWriter& writer) const {
    writer.write(value_);
}

void EnumProp::read(DemoReader& reader) {
    std::int32_t value = 0;
    reader.read(value);
    value_ = value;
}

std::unique_ptr<TimeBlock> EnumProp::newBlock(std::uint64_t start, std::uint64_t length) const {
    return std::make_unique<EnumBlock>(start, length, domain());
}

bool EnumProp::evaluate(TimeBlock& block, std::uint64_t t) {
    auto* enums = dynamic_cast<EnumBlock*>(&block);
    if (enums == nullptr) {
        return false;
    }
    const EnumPoint* point = enums->findInForce(t);
    if (point == nullptr || point->value == value_) {
        return false;
    }
    value_ = point->value;
    return true;
}

bool EnumProp::acceptsBlock(const TimeBlock* block) const {
    const auto* enums = dynamic_cast<const EnumBlock*>(block);
    if (enums == nullptr) {
        return false;
    }
    const EnumChoice* blockDomain = enums->domain();
    if (blockDomain == nullptr) {
        return true;
    }
    // The test runs one way: a block offering 0 and 1 fits a property offering 0, 1 and 2, but not
    // the reverse.
    for (const EnumChoice* choice = blockDomain; choice->name != nullptr; ++choice) {
        const EnumChoice* own = findChoice(domain(), choice->value);
        // Where the property's domain repeats a value, only the first entry's name is compared.
        if (own == nullptr || std::strcmp(own->name, choice->name) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace Kyed::Effect
