// The binding walks of effect/shader/bank_codes.h: one pass over a linked program's active
// uniforms or attributes, at link time only.

#include "effect/shader/bank_codes.h"

#include "base/log.h"
#include "gfx/binding/gl_api.h"

#include <string>
#include <vector>

namespace Kyed::Effect::ShaderBank {

namespace {

// Fills table with the bank variables of one kind that the program reports active.
void bindVariables(Ky::Program& program, VariableKind kind, std::vector<Binding>& table) {
    const bool uniform = kind == VariableKind::Uniform;
    table.clear();
    const int count = program.get(uniform ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES);
    const int maxLength =
        program.get(uniform ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH);
    if (count <= 0 || maxLength <= 0)
        return;
    // The longest name with its terminating zero byte.
    std::vector<char> name(std::size_t(maxLength), '\0');
    for (int index = 0; index < count; ++index) {
        int length = 0;
        int size = 0;
        std::uint32_t type = 0;
        if (uniform)
            program.activeUniform(std::uint32_t(index), maxLength, &length, &size, &type,
                                  name.data());
        else
            program.activeAttrib(std::uint32_t(index), maxLength, &length, &size, &type,
                                 name.data());
        const std::string_view fullName(name.data(), std::size_t(length > 0 ? length : 0));
        const VariableClass variable = classifyVariable(fullName, type, kind);
        if (!variable.message.empty())
            logMessage(variable.message);
        if (!variable.code)
            continue;
        const std::int32_t location = uniform ? program.uniformLocation(name.data(), false)
                                              : program.attribLocation(name.data(), false);
        table.push_back(Binding{std::int32_t(*variable.code), location});
    }
}

} // namespace

void bindUniforms(Ky::Program& program) {
    bindVariables(program, VariableKind::Uniform, program.uniformSlots());
    program.sortUniformSlotsAscending();
}

void bindAttributes(Ky::Program& program) {
    bindVariables(program, VariableKind::Attribute, program.attribSlots());
}

} // namespace Kyed::Effect::ShaderBank
