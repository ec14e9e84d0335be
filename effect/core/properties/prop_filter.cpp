/*
 * Delegates the filter to sampleCount, so the header need not include its declaration.
 */
#include "effect/core/properties/prop_filter.h"

#include "effect/core/util/sample_count.h"

namespace Kyed::Effect::Util::Filter {

std::int32_t Samples::operator()(std::int32_t v) const {
    return sampleCount(v);
}

} // namespace Kyed::Effect::Util::Filter
