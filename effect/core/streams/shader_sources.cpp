/*
 * Draws a shader source as a status glyph, chosen by whether its virtual getter returns a non-null
 * pointer at that moment.
 */
#include "effect/core/streams/shader_sources.h"

#include "effect/core/streams/status_glyph.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

namespace Kyed::Effect {

void ShaderProgramSource::render() {
    drawStatusGlyph(program() != nullptr);
}

void VertexShaderSource::render() {
    drawStatusGlyph(shader() != nullptr);
}

void FragmentShaderSource::render() {
    drawStatusGlyph(shader() != nullptr);
}

} // namespace Kyed::Effect
