#include "effect/nodes/generators/table_trig.h"

#include "base/constant_tables.h"

#include <cmath>
#include <cstdint>

namespace Kyed::Effect {

namespace {

// Table entries per radian: 32 / (2 pi), as a float.
constexpr float entriesPerRadian = 5.092958f;
constexpr double intLimit = 2147483648.0;

struct TableStep {
    std::int32_t entry; // the entry at or below the angle, any integer
    float fraction;     // how far the angle lies towards the next entry
};

TableStep tableStep(double radians) {
    double u = radians * static_cast<double>(entriesPerRadian);
    // Whole turns of 32 entries change nothing: reduce before converting out of range.
    if (!(std::fabs(u) < intLimit))
        u = std::isfinite(u) ? std::fmod(u, 32.0) : 0.0;
    auto entry = static_cast<std::int32_t>(u);
    if (static_cast<double>(entry) > u)
        --entry;
    return {entry, static_cast<float>(u - static_cast<double>(entry))};
}

// Entry + offset taken round the 32 entries, interpolated towards the next one.
float interpolate(std::int32_t entry, std::uint32_t offset, float fraction) {
    const std::uint32_t i = (static_cast<std::uint32_t>(entry) + offset) & 31u;
    return sineTable[i] + (sineTable[i + 1] - sineTable[i]) * fraction;
}

} // namespace

float tableSine(double radians) {
    const TableStep step = tableStep(radians);
    return interpolate(step.entry, 0, step.fraction);
}

float tableCosine(double radians) {
    // A quarter turn ahead: eight entries.
    const TableStep step = tableStep(radians);
    return interpolate(step.entry, 8, step.fraction);
}

} // namespace Kyed::Effect
