/*
 * Supplies the code the ramp nodes share outside their templates: point spacing and the stored
 * point count.
 */
#include "effect/nodes/color/color_ramp_node.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"

#include <algorithm>

namespace Kyed::Effect {

const EnumChoice rampModes[] = {{rampStep, ""}, {rampLinear, ""}, {rampSmooth, ""}, {0, nullptr}};

float evenPlace(std::size_t i, std::size_t count) {
    // A count of 1 would divide by zero; with 5 points the step is 0.25, so i = 3 gives 0.75.
    const float step = 1.0f / static_cast<float>(count - 1);
    return std::clamp(static_cast<float>(i) * step, 0.0f, 1.0f);
}

void writePointCount(DemoWriter& writer, std::size_t count) {
    writer.write(static_cast<std::uint8_t>(count));
}

std::uint8_t readPointCount(DemoReader& reader) {
    std::uint8_t count = 0;
    reader.read(count);
    reader.check();
    return count;
}

} // namespace Kyed::Effect
