/*
 * Passes zero and positive counts through and replaces negative ones with the context's count.
 */
#include "effect/core/util/sample_count.h"

#include "gfx/binding/gl_context.h"

namespace Kyed::Effect::Util {

std::int32_t sampleCount(std::int32_t requested) {
    return requested < 0 ? Ky::glLimits().sampleCount : requested;
}

} // namespace Kyed::Effect::Util
