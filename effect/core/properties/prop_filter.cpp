#include "effect/core/properties/prop_filter.h"

#include "gfx/gl_context.h"

namespace Kyed::Effect::Util::Filter {

std::int32_t Samples::operator()(std::int32_t v) const {
    return v < 0 ? Ky::glLimits().sampleCount : v;
}

} // namespace Kyed::Effect::Util::Filter
