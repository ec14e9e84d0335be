/*
 * Does the loader's shader, program and texture work through the Ky classes, reading files through
 * the process-wide file system. A missing shader or program may be an empty pointer or an object
 * with id 0; the two holds methods treat both alike, so a caller can ask them before it decides to
 * link.
 */
#include "effect/kym/file/load_graphics.h"

#include "base/global_file_system.h"
#include "gfx/binding/gl_api.h"
#include "gfx/objects/texture.h"
#include "gfx/shaders/link_program.h"
#include "gfx/shaders/program.h"
#include "gfx/shaders/shader.h"

#include <array>
#include <stdexcept>

namespace Kyed::Effect::Kym {

LoadGraphics::~LoadGraphics() = default;

std::shared_ptr<Ky::Shader> GlLoadGraphics::compileShader(std::uint32_t type,
                                                          const std::string& source) {
    std::shared_ptr<Ky::Shader> shader = Ky::Shader::create(type);
    // Creation can come back empty; throwing here keeps the calls below from dereferencing null.
    if (!shader)
        throw std::runtime_error("failed to create shader object");
    shader->setSource(source.c_str());
    shader->compile();
    return shader;
}

std::shared_ptr<Ky::Program> GlLoadGraphics::loadProgram(const std::string& path) {
    return Ky::Program::load(path.c_str(), true, true, *Kyen::globalFileSystem());
}

std::shared_ptr<Ky::Shader> GlLoadGraphics::loadShader(std::uint32_t type, const std::string& path) {
    try {
        return Ky::Shader::load(type, path.c_str(), true, *Kyen::globalFileSystem());
    } catch (const std::runtime_error&) {
        // A file that cannot be read leaves the shader empty; a compile error is no
        // std::runtime_error and passes.
        return nullptr;
    }
}

std::shared_ptr<Ky::Texture> GlLoadGraphics::loadSphereMap(const std::string& path, bool compress) {
    // A copy, so setting compress leaves the shared defaults as they are.
    Ky::TextureParams params = Ky::TextureParams::defaults;
    params.compress = compress;
    return Ky::Texture::load2d(path, params, 0, true, *Kyen::globalFileSystem());
}

bool GlLoadGraphics::holdsProgram(const Ky::Program* program) const {
    // GL never names a program 0, so an object with that id counts as holding nothing.
    return program != nullptr && program->id() != 0;
}

bool GlLoadGraphics::holdsShader(const Ky::Shader* shader) const {
    return shader != nullptr && shader->id() != 0;
}

std::shared_ptr<Ky::Program> GlLoadGraphics::link(const std::shared_ptr<Ky::Shader>& vertex,
                                                  const std::shared_ptr<Ky::Shader>& fragment) {
    // Both entries are passed on even when one is empty; the array keeps its own references to the
    // shaders during the link.
    const std::array<std::shared_ptr<Ky::Shader>, 2> pair = {vertex, fragment};
    return Ky::linkProgram(pair.begin(), pair.end());
}

} // namespace Kyed::Effect::Kym
