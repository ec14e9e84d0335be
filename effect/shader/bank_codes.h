#pragma once
// The bank's uniform and attribute codes: the fixed numbering that ties the "sb_" names declared by
// scene-shader programs to the provider operations that fill them. After a program is linked,
// bindUniforms and bindAttributes walk its active variables once, recognise each "sb_" name,
// check its GL type and record (code, location) in the program's uniform or attribute table;
// from then on the providers work on the codes alone.
//
// Uniform codes (ranges in effect/core/scene/uniform_provider.h): 0-42 "sb_" + a plain name,
// 43-50 "sb_aux_map" + index, 51-186 "sb_ltl" + light index + suffix (base of the suffix + light
// index), 187 and above free for uniforms a node adds itself. Attribute codes: 0-11 "sb_" + a
// plain name, 12-19 "sb_aux_map" + index + "_coord", 20-27 "sb_ltl" + light index + "_map_coord",
// 28 and above free for attributes a node adds itself.

#include "gfx/shaders/program.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kyed::Effect::ShaderBank {

// One entry of a program's uniform or attribute table: the code (as the slot's key) and the
// program's location of the variable.
using Binding = Ky::Program::Slot;

constexpr std::uint32_t plainAttribCount = 12;
constexpr std::uint32_t firstAuxMapCoordAttrib = 12;
constexpr std::uint32_t firstLightMapCoordAttrib = 20;
// The first attribute code that the bank does not assign.
constexpr std::uint32_t firstUnknownAttrib = 28;

// Light slots and auxiliary maps are numbered 0 to 7.
constexpr std::uint32_t bankIndexCount = 8;

enum class VariableKind { Uniform, Attribute };

// What the bank makes of one active variable.
struct VariableClass {
    // The code of a recognised name declared with an accepted type.
    std::optional<std::uint32_t> code;
    // Otherwise, for an "sb_" name, the text to log; empty for every other name.
    std::string message;
};

// Classifies an active uniform or attribute by its full name (as the driver reports it) and its
// GL type. Pure: no GL call.
VariableClass classifyVariable(std::string_view name, std::uint32_t glType, VariableKind kind);

// Rebuild the program's uniform table (ending sorted by ascending code) or attribute table (in the
// driver's order) from its active variables. Each problem is logged through Kyed::logMessage and
// skips that variable only. The program must be linked; it need not be current.
void bindUniforms(Ky::Program& program);
void bindAttributes(Ky::Program& program);

} // namespace Kyed::Effect::ShaderBank
