/*
 * Walks a choice table linearly up to its null-named end entry, so a table lacking that entry
 * would be overrun.
 */
#include "effect/core/properties/enum_choice.h"

namespace Kyed::Effect {

bool isChoiceOf(const EnumChoice* domain, std::int32_t value) {
    if (domain == nullptr) {
        return false;
    }
    for (const EnumChoice* choice = domain; choice->name != nullptr; ++choice) {
        if (choice->value == value) {
            return true;
        }
    }
    return false;
}

} // namespace Kyed::Effect
