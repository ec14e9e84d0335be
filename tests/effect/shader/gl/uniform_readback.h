#pragma once
// Test support for uniform providers: presets a float uniform to a marker value and reads a
// uniform back with glGetUniformfv.

#include "gfx/binding/gl_api.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KyTest {

// One float uniform of a program and the values it should hold (1, 3, 4, 9 or 16 of them).
struct UniformValues {
    const char* name;
    std::vector<float> values;
};

// Sets every component of the named float uniform of the program to value, so that a provider
// that writes the uniform is seen to do so even when it writes zeros.
inline void presetUniform(Ky::Program& program, const UniformValues& uniform, float value) {
    const GLint location = glGetUniformLocation(program.id(), uniform.name);
    const std::vector<float> marker(uniform.values.size(), value);
    const std::uint32_t previous = glStateCache.program;
    glStateCache.useProgram(program.id());
    switch (marker.size()) {
    case 1:
        glUniform1fv(location, 1, marker.data());
        break;
    case 3:
        glUniform3fv(location, 1, marker.data());
        break;
    case 4:
        glUniform4fv(location, 1, marker.data());
        break;
    case 9:
        glUniformMatrix3fv(location, 1, GL_FALSE, marker.data());
        break;
    case 16:
        glUniformMatrix4fv(location, 1, GL_FALSE, marker.data());
        break;
    default:
        ADD_FAILURE() << uniform.name << ": no float uniform of that size";
    }
    glStateCache.useProgram(previous);
}

// Expects the named uniform of the program to hold the values, each within tolerance.
inline void expectUniform(const Ky::Program& program, const UniformValues& uniform,
                          float tolerance = 0) {
    const GLint location = glGetUniformLocation(program.id(), uniform.name);
    ASSERT_GE(location, 0) << uniform.name << " is not active";
    float actual[16] = {};
    glGetUniformfv(program.id(), location, actual);
    for (std::size_t i = 0; i < uniform.values.size(); ++i)
        EXPECT_NEAR(actual[i], uniform.values[i], tolerance) << uniform.name << "[" << i << "]";
}

} // namespace KyTest
