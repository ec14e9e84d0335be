#pragma once
// The clock of node change stamps. Every stamp a node takes comes from stampClock, a replaceable
// function pointer: the frame renderer points it at a function that returns the frame's start
// time while a frame renders, so that all stamps of one frame are equal, and restores it after.

#include <cstdint>

namespace Kyed::Effect {

using StampClock = std::uint64_t (*)();

// Milliseconds of the process-wide timer (Timer::now).
std::uint64_t timerStamp();

// The process-wide stamp clock; timerStamp until replaced. Main thread only.
extern StampClock stampClock;

} // namespace Kyed::Effect
