#pragma once
// The shader sets of the colour-map post nodes. A set holds the direct program ("post-direct.mf",
// the image unchanged) and, for each mapping program file, the program twice: patched with
// "colormap-partial.glsl" (mixes the unmapped and the mapped colour by "opacity") and plain. Each
// program has its value uniforms looked up once; its samplers are set once: "texture" on unit 0,
// "colormap" on unit 1, "colormaps[0]" to "colormaps[2]" on units 1 to 3.
//
// Each node class keeps one weak pointer to its set (see shared_record.h).

#include "effect/core/util/texture_bindings_guard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ky {
class Program;
class Texture;
} // namespace Ky

namespace Kyed::Effect {

class Texture2dSource;

// A program with the locations of its value uniforms, in the order its file's list gives them;
// in a patched program the location of "opacity" follows them.
struct ColorMapProgram {
    static constexpr std::size_t maxUniforms = 5;

    std::shared_ptr<Ky::Program> program;
    std::array<std::int32_t, maxUniforms> uniforms{-1, -1, -1, -1, -1};
};

// One mapping program file and the names of its value uniforms (at most four, then null).
struct ColorMapFile {
    const char* file;
    std::array<const char*, ColorMapProgram::maxUniforms - 1> uniforms;
};

struct ColorMapShaders {
    // Index 0 is the direct program; mapping file k has its patched program at 1 + 2k and its
    // plain one at 2 + 2k.
    std::vector<ColorMapProgram> programs;

    const ColorMapProgram& direct() const { return programs[0]; }
    // The program of mapping file k for the opacity: plain at 1 or more, patched below.
    const ColorMapProgram& mapping(std::size_t k, float opacity) const {
        return programs[opacity >= 1.0f ? 2 + 2 * k : 1 + 2 * k];
    }
};

// The living set of `slot`, or a new one of the files, loaded now: the direct program, then each
// plain program with the program and shader caches on, then each patched one with both off.
// Loading errors propagate and leave `slot` as it was.
std::shared_ptr<ColorMapShaders> acquireColorMapShaders(std::weak_ptr<ColorMapShaders>& slot,
                                                        const ColorMapFile* files,
                                                        std::size_t count);

// (scale, offset) taking [0, 1] to the centres of the first and last texel of a map of the
// texture's width: (1 - 1 / w, 0.5 / w); (1, 0) for a missing texture or GL name 0.
std::array<float, 2> colorMapDomain(const Ky::Texture* map);
// The same for a map w texels wide.
std::array<float, 2> colorMapDomainOfWidth(std::int32_t width);

// The unmapped image: a source with its own frame buffer draws its content itself; otherwise its
// texture is drawn over the viewport with the direct program on unit 0, after the blend mode
// (when not negative) is applied. Program, bindings and active unit are restored.
void drawDirectColorMapPass(Texture2dSource& source, const ColorMapShaders& shaders,
                            std::int32_t blendMode);

// The state of a mapped pass: program, bindings and active unit are saved, unit 0 is active and
// holds the image.
class MappedPassScope {
public:
    explicit MappedPassScope(const Ky::Texture* image);

    // Binds the map on unit `unit` as `target` (GL name 0 for a missing texture); unit 0 stays
    // active.
    void bindMap(std::uint32_t unit, std::uint32_t target, const Ky::Texture* map);

private:
    TextureBindingsGuard saved_;
};

} // namespace Kyed::Effect
