#pragma once
// The GL work of reading a model file, behind one seam: compiling the scene's named shaders,
// loading the programs, shader files and sphere maps that materials name, and linking material
// programs. The loader uses GlLoadGraphics; tests and the fuzz target put a stand-in in its place.

#include <cstdint>
#include <memory>
#include <string>

namespace Ky {
class Program;
class Shader;
class Texture;
} // namespace Ky

namespace Kyed::Effect::Kym {

class LoadGraphics {
public:
    virtual ~LoadGraphics();

    // A shader of the type (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) compiled from the source;
    // throws the graphics layer's compile error.
    virtual std::shared_ptr<Ky::Shader> compileShader(std::uint32_t type, const std::string& source) = 0;
    // The program file at path, through the program and shader caches; throws the program
    // loader's errors.
    virtual std::shared_ptr<Ky::Program> loadProgram(const std::string& path) = 0;
    // The shader file at path, cached; empty when the file cannot be read, the compile error
    // thrown when it does not compile.
    virtual std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string& path) = 0;
    // The 2D texture at path through the texture cache with the default parameters, compressed
    // when asked; empty when it cannot be read.
    virtual std::shared_ptr<Ky::Texture> loadSphereMap(const std::string& path, bool compress) = 0;
    // Whether the program / shader holds a GL object.
    virtual bool holdsProgram(const Ky::Program* program) const = 0;
    virtual bool holdsShader(const Ky::Shader* shader) const = 0;
    // A program linked from the two shaders (vertex first; an empty one is skipped); throws
    // std::runtime_error with the linker's text.
    virtual std::shared_ptr<Ky::Program> link(const std::shared_ptr<Ky::Shader>& vertex,
                                              const std::shared_ptr<Ky::Shader>& fragment) = 0;
};

// The seam over the graphics layer and the process-wide file system. Main thread, with the
// context current.
class GlLoadGraphics : public LoadGraphics {
public:
    std::shared_ptr<Ky::Shader> compileShader(std::uint32_t type, const std::string& source) override;
    std::shared_ptr<Ky::Program> loadProgram(const std::string& path) override;
    std::shared_ptr<Ky::Shader> loadShader(std::uint32_t type, const std::string& path) override;
    std::shared_ptr<Ky::Texture> loadSphereMap(const std::string& path, bool compress) override;
    bool holdsProgram(const Ky::Program* program) const override;
    bool holdsShader(const Ky::Shader* shader) const override;
    std::shared_ptr<Ky::Program> link(const std::shared_ptr<Ky::Shader>& vertex,
                                      const std::shared_ptr<Ky::Shader>& fragment) override;
};

// The seam for readers without a context (tools, benchmarks, fuzzing): makes no GL object, so
// nothing holds a program or shader and nothing is linked.
class NoGlLoadGraphics : public LoadGraphics {
public:
    std::shared_ptr<Ky::Shader> compileShader(std::uint32_t, const std::string&) override { return nullptr; }
    std::shared_ptr<Ky::Program> loadProgram(const std::string&) override { return nullptr; }
    std::shared_ptr<Ky::Shader> loadShader(std::uint32_t, const std::string&) override { return nullptr; }
    std::shared_ptr<Ky::Texture> loadSphereMap(const std::string&, bool) override { return nullptr; }
    bool holdsProgram(const Ky::Program*) const override { return false; }
    bool holdsShader(const Ky::Shader*) const override { return false; }
    std::shared_ptr<Ky::Program> link(const std::shared_ptr<Ky::Shader>&,
                                      const std::shared_ptr<Ky::Shader>&) override {
        return nullptr;
    }
};

} // namespace Kyed::Effect::Kym
