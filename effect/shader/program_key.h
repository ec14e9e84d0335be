#pragma once
// The key of a bank program: every byte of the options and of the light setup as lowercase
// hexadecimal digits, so that two requests share a cached program exactly when they ask for the
// same thing. The bytes, each written as two digits, high nibble first: the model (4 bytes, least
// significant first), the flags (4 bytes, the same), the light-map mask and the bone count; then
// for each light slot 0 to 7 its type (4 bytes), flags and depth-blur kind. Bytes that no stage
// reads (flag bits 25-31, light bytes of the shadow models) still count.

#include "effect/core/scene/shader_bank_types.h"

#include <cstddef>

namespace Kyed::Effect::ShaderBank {

// 20 digits for the options and 12 for each light slot.
constexpr std::size_t programKeyLength = 20 + 12 * LightSetup::slotCount;

// A key text in place, NUL-terminated; building one allocates nothing.
struct ProgramKey {
    char text[programKeyLength + 1];
};

ProgramKey programKey(const Options& options, const LightSetup& lights);

// Whether text begins with a whole key (programKeyLength lowercase hexadecimal digits).
bool startsWithProgramKey(const char* text);

} // namespace Kyed::Effect::ShaderBank
