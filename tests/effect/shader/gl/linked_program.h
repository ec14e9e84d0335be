#pragma once
// Test support: a program linked from a vertex and a fragment stage given as GLSL text.

#include "gfx/binding/gl_api.h"
#include "gfx/shaders/link_program.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

#include <array>
#include <memory>

namespace KyTest {

inline std::shared_ptr<Ky::Shader> compiledStage(std::uint32_t type, const char* text) {
    std::shared_ptr<Ky::Shader> shader = Ky::Shader::create(type);
    shader->setSource(text);
    shader->compile();
    return shader;
}

// Throws std::runtime_error with the driver's log when a stage does not compile or link.
inline std::shared_ptr<Ky::Program> linkedProgram(const char* vertex, const char* fragment) {
    const std::array<std::shared_ptr<Ky::Shader>, 2> stages = {
        compiledStage(GL_VERTEX_SHADER, vertex), compiledStage(GL_FRAGMENT_SHADER, fragment)};
    return Ky::linkProgram(stages.begin(), stages.end());
}

} // namespace KyTest
