#pragma once
// The Source types of the shader streams: linked programs, vertex stages and fragment stages.
// Drawn as an effect's output they show a status glyph: a green check mark when they have their
// program or shader, a red cross when not.

#include "effect/core/streams/sink.h"
#include "effect/core/streams/source_impl.h"

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
class Shader;
} // namespace Ky

namespace Kyed::Effect {

class ShaderProgramSource
    : public SourceImpl<StreamType_program, SinkImpl<StreamType_program, ShaderProgramSource>> {
public:
    // The status glyph of program.
    void render() override;

    // Makes the program current with its uniforms applied, binding textures from firstUnit on;
    // the next free unit goes to nextUnit when it is not null.
    virtual std::shared_ptr<Ky::Program> bind(std::uint32_t firstUnit, std::uint32_t* nextUnit) = 0;
    virtual std::shared_ptr<Ky::Program> program() = 0;
};

class VertexShaderSource
    : public SourceImpl<StreamType_vshader, SinkImpl<StreamType_vshader, VertexShaderSource>> {
public:
    // The status glyph of shader.
    void render() override;

    virtual std::shared_ptr<Ky::Shader> shader() = 0;
};

class FragmentShaderSource
    : public SourceImpl<StreamType_fshader, SinkImpl<StreamType_fshader, FragmentShaderSource>> {
public:
    // The status glyph of shader.
    void render() override;

    virtual std::shared_ptr<Ky::Shader> shader() = 0;
};

} // namespace Kyed::Effect
