/*
 * Stores, loads and applies a program node's properties. Writing and reading walk the same
 * sequence, static properties and then uniforms, so a change to one side needs the same change to
 * the other. Binding and checking both fetch the program afresh through program() and then visit
 * the uniform list.
 */
#include "effect/shader/dynamic_shader_node.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "gfx/shaders/program.h"
#include "gfx/state/gl_state_cache.h"

namespace Kyed::Effect {

void DynamicShaderNode::writeProps(DemoWriter& writer) {
    const std::uint32_t statics = staticPropCount();
    for (std::uint32_t i = 0; i < statics; ++i)
        staticProp(i)->write(writer);
    writeUniforms(writer, uniforms_);
}

void DynamicShaderNode::readProps(DemoReader& reader, std::uint16_t version) {
    readStaticProps(reader, version);
    readUniforms(reader, uniforms_);
}

void DynamicShaderNode::readStaticProps(DemoReader& reader, std::uint16_t) {
    // The record holds no count of static properties, so this must equal the number that was
    // written, or the uniforms are read from the wrong place.
    const std::uint32_t statics = staticPropCount();
    for (std::uint32_t i = 0; i < statics; ++i) {
        staticProp(i)->read(reader);
        reader.check();
    }
}

std::shared_ptr<Ky::Program> DynamicShaderNode::bind(std::uint32_t firstUnit,
                                                     std::uint32_t* nextUnit) {
    std::shared_ptr<Ky::Program> current = program();
    if (!current || current->id() == 0)
        return nullptr;
    // Must come before the loop, since plain glUniform calls reach only the current program.
    glStateCache.useProgram(current->id());
    std::uint32_t unit = firstUnit;
    Input* textures = textureInput();
    Input* matrices = matrixInput();
    // Each property returns the next free unit for the one after it, so list order decides which
    // units the samplers get.
    for (const UniformProperty& uniform : uniforms_)
        unit = uniform.apply(*current, unit, textures, matrices, filesLackingUniforms());
    if (nextUnit != nullptr)
        *nextUnit = unit;
    return current;
}

void DynamicShaderNode::checkUniforms() {
    const std::shared_ptr<Ky::Program> current = program();
    if (!current || current->id() == 0)
        return;
    for (const UniformProperty& uniform : uniforms_)
        uniform.foundIn(*current, filesLackingUniforms());
}

} // namespace Kyed::Effect
