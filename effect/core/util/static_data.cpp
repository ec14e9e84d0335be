/*
 * Ties create and destroy to the count leaving and reaching 0; destroy already sees 0.
 */
#include "effect/core/util/static_data.h"

namespace Kyed::Effect::Util {

std::uint32_t StaticData::acquire() {
    if (count_ == 0)
        create();
    return ++count_;
}

void StaticData::release() {
    if (count_ == 0)
        return;
    if (--count_ == 0)
        destroy();
}

} // namespace Kyed::Effect::Util
