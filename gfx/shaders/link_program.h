#pragma once
// Ky::linkProgram: links the shaders of a sequence into a new program, for users that build their
// stages themselves (the output stage, the scene-shader bank, model materials).

#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

#include <memory>
#include <stdexcept>

namespace Ky {

// A new program with every shader of [begin, end) that exists and has a GL object attached in
// order, linked. Throws std::runtime_error: "no shaders to link" for an empty sequence, "failed to
// create program object", or the link log. The iterators yield std::shared_ptr<Ky::Shader>.
template <class Iterator> std::shared_ptr<Program> linkProgram(Iterator begin, Iterator end) {
    if (begin == end)
        throw std::runtime_error("no shaders to link");
    std::shared_ptr<Program> program = Program::create();
    if (!program)
        throw std::runtime_error("failed to create program object");
    for (; begin != end; ++begin) {
        const std::shared_ptr<Shader>& shader = *begin;
        if (shader && shader->id() != 0)
            program->addShader(shader);
    }
    program->link();
    return program;
}

} // namespace Ky
