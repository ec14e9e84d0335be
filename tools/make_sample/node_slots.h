#pragma once
// The positions of the inputs and properties of the nodes the sample projects use, as their
// records order them.

#include <cstdint>

namespace SampleProduction::Slots {

// Every sequence node ("draw-seq", "sg-seq", "matrix-op-seq", "seq.pixel", "seq.pixelscene").
constexpr std::uint32_t sequenceInput = 0;

// "clear": a colour input and four flags.
namespace Clear {
constexpr std::uint32_t colourInput = 0;
constexpr std::uint32_t colour = 0;
constexpr std::uint32_t depth = 1;
constexpr std::uint32_t accumulation = 2;
constexpr std::uint32_t stencil = 3;
} // namespace Clear

// "progress.simple".
namespace Progress {
constexpr std::uint32_t halfSize = 0;
constexpr std::uint32_t inset = 1;
constexpr std::uint32_t centre = 2;
constexpr std::uint32_t outline = 3;
constexpr std::uint32_t fill = 4;
constexpr std::uint32_t fraction = 5;
} // namespace Progress

// "rgb", "rgba": red, green, blue (, alpha) as properties 0-3. "hsv", "hsva": hue, saturation,
// value (, alpha). "color", "color.a": one colour property.
constexpr std::uint32_t red = 0;
constexpr std::uint32_t green = 1;
constexpr std::uint32_t blue = 2;
constexpr std::uint32_t alpha = 3;
constexpr std::uint32_t hue = 0;
constexpr std::uint32_t saturation = 1;
constexpr std::uint32_t value = 2;
constexpr std::uint32_t colour = 0;

// "note": the text, a static property.
constexpr std::uint32_t noteText = 0;

} // namespace SampleProduction::Slots
