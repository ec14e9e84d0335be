#pragma once
// How far the seek keys move the demo, in milliseconds. The key handling and the help text both
// read these, so the help always states the steps the keys really take.

#include <cstdint>

namespace KeyboardSeeks {

constexpr std::int64_t arrowStepMs = 2000;   // left and right
constexpr std::int64_t upDownStepMs = 10000; // up and down
constexpr std::int64_t pageStepMs = 30000;   // page up and page down

} // namespace KeyboardSeeks
