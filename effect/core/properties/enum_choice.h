#pragma once
// An enumeration domain: a static table of choices, ended by an entry whose name is null. Values
// need not be consecutive or ordered. Properties and their blocks only point to such tables.

#include <cstdint>

namespace Kyed::Effect {

struct EnumChoice {
    std::int32_t value;
    const char* name;
};

// True when value is the value of one of the domain's choices; a null domain has no choices.
bool isChoiceOf(const EnumChoice* domain, std::int32_t value);

} // namespace Kyed::Effect
