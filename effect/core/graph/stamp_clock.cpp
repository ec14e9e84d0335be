/*
 * Points node stamps at the process timer from constant initialisation on.
 */
#include "effect/core/graph/stamp_clock.h"

#include "base/timer.h"

namespace Kyed::Effect {

std::uint64_t timerStamp() {
    return Timer::now();
}

StampClock stampClock = &timerStamp;

} // namespace Kyed::Effect
